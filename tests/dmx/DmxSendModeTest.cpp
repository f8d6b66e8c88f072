// Where the DMX page's output goes and when: nothing until the technician acts on the page,
// then by unicast to the nodes that output the universe ("[DMX] Send=broadcast" to broadcast),
// with the nodes asked every 3 s while it runs.

#include "artnet/NodePage.h"
#include "artnet/UdpEndpoint.h"
#include "common/TestWindow.h"
#include "dmx/DmxDestinations.h"
#include "dmx/DmxPage.h"
#include "sim/NodeSimulator.h"
#include "sim/SimWire.h"
#include "sim/StandardNode.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DmxSendMode, ConfigValue) {
    struct Case {
        const char* value;
        dmx::DmxSendMode mode;
    } cases[] = {
        {"unicast", dmx::DmxSendMode::Unicast},
        {" Unicast ", dmx::DmxSendMode::Unicast},
        {"", dmx::DmxSendMode::Unicast},
        {"uni", dmx::DmxSendMode::Unicast},
        {"broadcast", dmx::DmxSendMode::Broadcast},
        {" BROADCAST ", dmx::DmxSendMode::Broadcast},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dmx::ParseDmxSendMode(c.value), c.mode) << '"' << c.value << '"';
}

class DmxOutput : public ::testing::Test {
protected:
    void Start(const char* config) {
        ASSERT_TRUE(dir.isValid());
        if (config) {
            QFile file(dir.filePath(QStringLiteral("config.cfg")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(config);
        }
        w = std::make_unique<TestWindow>(LoopbackOptions(dir));
        sim::NodeSimulator::Options o;
        o.nodes = 3;
        o.port = SendToLoopbackNodes(form());
        simulator = std::make_unique<sim::NodeSimulator>(o);
        sim::MarkStandardNodes(*simulator, {true, false, false});
        QString error;
        ASSERT_TRUE(simulator->Start(&error)) << error.toStdString();
        form().Edit_dmxuni->setText(QStringLiteral("17")); // node 2's port B
    }
    TForm1& form() { return *w->form; }
    const sim::DmxSeen* Seen(int k) {
        const auto& dmx = simulator->node(k).state().dmx;
        const auto it = dmx.find(17);
        return it == dmx.end() ? nullptr : &it->second;
    }
    std::uint64_t Frames(int k) { return Seen(k) ? Seen(k)->frames : 0; }
    std::uint64_t Broadcasts(int k) { return Seen(k) ? Seen(k)->broadcastFrames : 0; }
    std::uint64_t AllDmx() {
        std::uint64_t n = 0;
        for (int k = 0; k < 3; ++k)
            n += simulator->node(k).state().Received(sim::wire::kOpDmx);
        return n;
    }
    void Tick(int n) {
        for (int i = 0; i < n; ++i)
            form().OnTick();
    }
    void SearchNodes() {
        QTest::mouseClick(form().SpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form().nodes().NodeCount() == 3; }, 5000));
        QTest::qWait(100); // the per-port replies of the standard node
    }
    void MoveFader() { form().ScrollBar[0]->triggerAction(QAbstractSlider::SliderSingleStepAdd); }
    // Nothing more arrives: what was sent has been handled by the nodes.
    void Settle() {
        std::uint64_t last = ~0ull;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::uint64_t now = AllDmx();
                const bool still = now == last;
                last = now;
                return still;
            },
            5000));
    }
    QString Indicator() { return form().Label_dmxout->text(); }

    QTemporaryDir dir;
    std::unique_ptr<TestWindow> w;
    std::unique_ptr<sim::NodeSimulator> simulator;
};

TEST_F(DmxOutput, ThePageSendsNothingUntilAFaderMovesThenOnlyUnicastToTheNodeOfTheUniverse) {
    Start(nullptr);
    SearchNodes();
    form().PageControl1->setCurrentWidget(form().TabSheet3);
    const QString stopped = Indicator();
    Tick(10);
    QTest::qWait(200);
    EXPECT_EQ(AllDmx(), 0u) << "showing the page sends nothing";
    EXPECT_FALSE(form().dmx().OutputRunning());

    MoveFader();
    ASSERT_TRUE(form().dmx().OutputRunning());
    Tick(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frames(1) == 5; }, 3000));
    Settle();
    EXPECT_EQ(Broadcasts(1), 0u) << "unicast";
    EXPECT_EQ(AllDmx(), 5u) << "no other node got any";
    EXPECT_NE(Indicator(), stopped);
    EXPECT_TRUE(Indicator().contains(QStringLiteral("17"))) << Indicator().toStdString();
    EXPECT_TRUE(Indicator().contains(QStringLiteral("1"))) << "one node";

    // While it runs the nodes are asked every 3 s (75 ticks).
    const std::uint64_t polls = simulator->node(1).state().Received(sim::wire::kOpPoll);
    Tick(75);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return simulator->node(1).state().Received(sim::wire::kOpPoll) == polls + 1; },
        3000));

    // Leaving the page, or "Stop output", stops it; coming back does not start it again.
    for (QWidget* away : {form().TabSheet1, form().TabSheet3}) {
        form().PageControl1->setCurrentWidget(away);
        if (away == form().TabSheet3)
            QTest::mouseClick(form().SpeedButton_dmxstop, Qt::LeftButton);
        Settle();
        const std::uint64_t before = AllDmx();
        form().PageControl1->setCurrentWidget(form().TabSheet3);
        Tick(5);
        QTest::qWait(200);
        EXPECT_EQ(AllDmx(), before);
        EXPECT_EQ(Indicator(), stopped);
        MoveFader();
    }
    EXPECT_TRUE(w->errors.isEmpty()) << w->errors.join('|').toStdString();
}

TEST_F(DmxOutput, WithNoNodeOfTheUniverseNothingIsSentAndThePageSaysSo) {
    Start(nullptr);
    form().PageControl1->setCurrentWidget(form().TabSheet3);
    QTest::mouseClick(form().SpeedButton_dmxsend, Qt::LeftButton);
    Tick(5);
    QTest::qWait(200);
    EXPECT_EQ(AllDmx(), 0u);
    EXPECT_TRUE(Indicator().contains(QStringLiteral("17"))) << Indicator().toStdString();
    // The output's own polls find the node: it gets the universe without a click.
    Tick(76);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            form().OnTick();
            return Frames(1) > 0;
        },
        5000));
    Settle();
    EXPECT_EQ(Frames(0) + Frames(2), 0u);
}

TEST_F(DmxOutput, SendBroadcastReachesEveryNodeByBroadcast) {
    Start("[DMX]\r\nSend=broadcast\r\n");
    form().PageControl1->setCurrentWidget(form().TabSheet3);
    MoveFader();
    Tick(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frames(0) + Frames(1) + Frames(2) == 9; }, 3000));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Broadcasts(k), 3u) << "node " << k + 1;
}

} // namespace
