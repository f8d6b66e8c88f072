#pragma once
// The real window against a simulator that mixes both kinds of node: nodes 1 and 2 play strict
// Art-Net 4 nodes (one ArtPollReply per port, ArtTodRequest only, ArtTodData with Port 1 per
// bind, broadcast), node 3 a NOVAGATE node; four responders behind each of the four ports.

#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "rdm/PatchListFile.h"
#include "rdm/RdmPage.h"
#include "rdm/RdmUidList.h"
#include "rdm/TodDiscovery.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"
#include "sim/SimWire.h"
#include "sim/StandardNode.h"
#include "ui/LogView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace standardnodes {

using sim::wire::kOpRdm;
using sim::wire::kOpTodControl;
using sim::wire::kOpTodRequest;

class StandardNodes : public ::testing::Test {
protected:
    // How long a standard node takes to discover after AtcFlush.
    static constexpr int kDiscoveryMs = 300;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TForm1>(LoopbackOptions(dir));
        form->errorDisplay = [this](const QString& m) { errors << m; };
        const std::uint16_t port = SendToLoopbackNodes(*form);
        ASSERT_NE(port, 0);
        form->rdm().pagePacer.gapMs = 2;
        form->rdm().patchPacer.gapMs = 2;
        form->rdm().clock = [this] { return now; };

        sim::NodeSimulator::Options s;
        s.nodes = 3;
        s.port = port;
        simulator = std::make_unique<sim::NodeSimulator>(s);
        sim::InstallRdmResponders(*simulator, {4, 4, kDiscoveryMs});
        sim::MarkStandardNodes(*simulator, {true, true, false});
        QObject::connect(simulator.get(), &sim::NodeSimulator::datagramHandled,
                         [this](int node, quint16 opcode) {
                             ++handled[{node, opcode}];
                         });
        QString error;
        ASSERT_TRUE(simulator->Start(&error)) << error.toStdString();
    }

    static std::uint64_t Uid(int node, int port, int i) {
        return sim::DefaultRdmResponder(node, port, i).uid;
    }

    int Handled(int node, std::uint16_t opcode) const {
        const auto found = handled.find({node, opcode});
        return found == handled.end() ? 0 : found->second;
    }

    // A search, until every node has answered both of its ArtPolls and the window has read
    // the replies: none of them arrives later to overwrite what a test does next.
    void SearchNodes() {
        std::array<int, 3> polls{};
        for (int k = 0; k < 3; ++k)
            polls[static_cast<std::size_t>(k)] = Handled(k, sim::wire::kOpPoll);
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int k = 0; k < 3; ++k)
                    if (Handled(k, sim::wire::kOpPoll) < polls[static_cast<std::size_t>(k)] + 2)
                        return false;
                return form->ComboBox_MAC->count() == 3;
            },
            3000));
        QTest::qWait(100); // the replies to the second ArtPoll are read
    }

    void SelectNode(int node) {
        form->ComboBox_MAC->setCurrentIndex(node);
        emit form->ComboBox_MAC->activated(node);
    }

    // The node's four universes in the port boxes, as a technician types them.
    void UseNode(int node) {
        for (std::size_t p = 0; p < 4; ++p)
            form->Edit_Universe[p]->setText(
                QString::number(simulator->node(node).state().PortAddress(static_cast<int>(p))));
    }

    QStringList Universes() const {
        QStringList u;
        for (QLineEdit* box : form->Edit_Universe)
            u << box->text();
        return u;
    }

    // "Find" with port `port` chosen: the nodes answer (a standard node once its discovery
    // is over), then the discovery time passes on the window's clock and the timer's rounds
    // run as they would. Returns the UIDs of the rows it added.
    std::set<std::uint64_t> Find(int port, std::size_t expectNew) {
        form->ComboBox_Port->setCurrentIndex(port);
        const std::size_t before = form->rdm().RdmUidList.count;
        QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->rdm().RdmUidList.count >= before + expectNew; }, 5000))
            << form->Message->toPlainText().right(1500).toStdString();
        for (const auto step : {rdm::TodDiscovery::kDiscoveryTime, rdm::TodDiscovery::kAnswerTime,
                                rdm::TodDiscovery::kAnswerTime}) {
            now += step;
            form->rdm().TodAnswerTimeout();
        }
        QTest::qWait(50); // nothing further may come
        std::set<std::uint64_t> added;
        for (std::size_t i = before; i < form->rdm().RdmUidList.count; ++i)
            added.insert(form->rdm().RdmUidList.rows[i].Uid);
        return added;
    }

    // Every ArtRdm the tool sent was unicast, RdmVer 1 and exactly as long as its message.
    void ExpectNoArtRdmRefused() {
        for (int k = 0; k < 3; ++k) {
            const auto& bus = simulator->node(k).Extension<sim::RdmNodeBus>();
            EXPECT_EQ(bus.rdmRefusedBroadcast, 0u) << "node " << k + 1;
            EXPECT_EQ(bus.rdmRefusedLength, 0u) << "node " << k + 1;
            EXPECT_EQ(bus.rdmRefusedVersion, 0u) << "node " << k + 1;
        }
    }

    int LogCount(const QString& part) const {
        return static_cast<int>(form->Message->toPlainText().count(part));
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<sim::NodeSimulator> simulator;
    std::map<std::pair<int, int>, int> handled;
    std::chrono::steady_clock::time_point now{};
    QStringList errors;
};

} // namespace standardnodes
