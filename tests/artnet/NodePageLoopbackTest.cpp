// The real window against the node simulator on loopback: search, universes, IP settings.

#include "NodePageFixture.h"

#include "sim/NodeSimulator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr std::uint16_t kOpAddress = 0x6000;
constexpr std::uint16_t kOpIpProg = 0xF800;

// Tool and simulator on the same free port; the tool broadcasts to 127.255.255.255.
struct Bench {
    explicit Bench(int nodes = 3, bool perPort = false,
                   const std::function<void(sim::NodeSimulator::Options&)>& tune = {})
        : port(Window::FreePort()), window(port, port) {
        sim::NodeSimulator::Options o;
        o.nodes = nodes;
        o.port = port;
        o.perPortReplies = perPort;
        if (tune)
            tune(o);
        simulator = std::make_unique<sim::NodeSimulator>(o);
        QString error;
        EXPECT_TRUE(simulator->Start(&error)) << error.toStdString();
    }

    TForm1& form() { return *window.form; }
    sim::NodeState& node(int k) { return simulator->node(k).state(); }

    // Runs the event loop until `count` log lines hold `part`.
    bool WaitLog(const QString& part, int count, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return window.CountLog(part) >= count; }, timeoutMs);
    }

    std::uint16_t port;
    Window window;
    std::unique_ptr<sim::NodeSimulator> simulator;
};

const QString kPollReplyLine = QStringLiteral(" OpPollReply ");

QStringList Universes(const TForm1& f) {
    QStringList texts;
    for (QLineEdit* box : f.Edit_Universe)
        texts << box->text();
    return texts;
}

void SetUniverses(TForm1& f, const QStringList& texts) {
    for (std::size_t p = 0; p < 4; ++p)
        f.Edit_Universe[p]->setText(texts[static_cast<int>(p)]);
}

// One click of "查找节点Node", and the replies it draws.
void Search(Bench& b, int repliesExpected) {
    const int total = b.window.CountLog(kPollReplyLine) + repliesExpected;
    QTest::mouseClick(b.form().SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(b.WaitLog(kPollReplyLine, total))
        << b.window.CountLog(kPollReplyLine) << " of " << total << " replies";
    QTest::qWait(20); // nothing more is coming
    EXPECT_EQ(b.window.CountLog(kPollReplyLine), total);
}

TEST(NodePageLoopback, SearchListsEveryNodeOnceAndWriteChangesThePorts) {
    Bench b;
    TForm1& f = b.form();
    Search(b, 6); // two ArtPolls, three nodes: the second replies add nothing

    EXPECT_EQ(b.window.LogLines().count(
                  QStringLiteral("Send To IP:127.255.255.255 Art-Net Poll Length:18")),
              2);
    ASSERT_EQ(b.window.nodes().NodeCount(), 3);
    ASSERT_EQ(f.TreeView1->topLevelItemCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const QString mac = QStringLiteral("02:4E:56:00:00:0%1:").arg(k + 1);
        EXPECT_EQ(
            f.TreeView1->topLevelItem(k)->text(0),
            QStringLiteral("%1[127.0.0.%2]NOVAGATE sim node %3MAC:").arg(k).arg(k + 2).arg(k + 1) +
                mac);
        EXPECT_EQ(f.ComboBox_MAC->itemText(k), QStringLiteral("No.%1-").arg(k + 1) + mac);
    }
    EXPECT_EQ(f.ComboBox_MAC->count(), 3);
    EXPECT_EQ(f.ComboBox_MAC->currentIndex(), 2);
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("127.0.0.4"));
    EXPECT_EQ(Universes(f), (QStringList{"32", "33", "34", "35"}));

    // "写" goes to the node chosen in the MAC list.
    SetUniverses(f, {"300", "301", "302", "303"});
    QTest::mouseClick(f.SpeedButton25, Qt::LeftButton);
    ASSERT_TRUE(b.WaitLog(kPollReplyLine, 7)) << "the node answers an ArtAddress";
    EXPECT_EQ(b.node(2).Received(kOpAddress), 1u);
    EXPECT_EQ(b.node(2).netSwitch, 1);
    EXPECT_EQ(b.node(2).subSwitch, 2);
    EXPECT_EQ(b.node(2).swOut, (std::array<std::uint8_t, 4>{12, 13, 14, 15}));
    EXPECT_EQ(b.node(1).Received(kOpAddress), 0u);
    EXPECT_EQ(b.node(1).PortAddress(0), 16);
    EXPECT_EQ(b.window.LogLines().count(
                  QStringLiteral("Send To IP:127.0.0.4 Art-Net OpAddress Length:107")),
              1);

    // Another node's stored values on the page, then back to the written node and "读":
    // the node's answer shows its new ports.
    f.TreeView1->setCurrentItem(f.TreeView1->topLevelItem(0));
    EXPECT_EQ(Universes(f), (QStringList{"0", "1", "2", "3"}));
    b.window.nodes().SelectNode(2);
    EXPECT_EQ(Universes(f), (QStringList{"300", "301", "302", "303"}))
        << "the table keeps the node's latest answer";
    // The written node's inputs and priority now differ from its factory values, so a read
    // that reset or set anything would show.
    b.node(2).acnPriority = 42;
    std::vector<sim::NodeState> before;
    for (int k = 0; k < 3; ++k)
        before.push_back(b.node(k));
    QTest::mouseClick(f.SpeedButton4, Qt::LeftButton);
    ASSERT_TRUE(b.WaitLog(kPollReplyLine, 8));
    EXPECT_EQ(Universes(f), (QStringList{"300", "301", "302", "303"}));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(b.node(k).SameSettings(before[static_cast<std::size_t>(k)]))
            << "a read changes nothing on node " << k;
    EXPECT_EQ(b.window.nodes().NodeCount(), 3);
}

// Everything the nodes hold, to compare whole before and after a request.
std::vector<sim::NodeState> Snapshot(Bench& b) {
    std::vector<sim::NodeState> states;
    for (int k = 0; k < b.simulator->NodeCount(); ++k)
        states.push_back(b.node(k));
    return states;
}

// Every node but `except` holds what it held.
void ExpectUnchanged(Bench& b, const std::vector<sim::NodeState>& before, int except,
                     const char* after) {
    for (int k = 0; k < b.simulator->NodeCount(); ++k) {
        if (k != except) {
            EXPECT_TRUE(b.node(k).SameSettings(before[static_cast<std::size_t>(k)]))
                << "node " << k << " changed after " << after;
        }
    }
}

TEST(NodePageLoopback, ChattyJitteryNodesNeitherMoveThePageNorTakeAnotherNodesWrite) {
    constexpr int kNodes = 24;
    constexpr int kChosen = 7;
    Bench b(kNodes, false, [](sim::NodeSimulator::Options& o) {
        o.delayMs = 5;
        o.jitterMs = 5;
        o.unsolicitedMs = 60; // every node keeps answering on its own
    });
    TForm1& f = b.form();
    QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.window.nodes().NodeCount() == kNodes; }, 20000));
    // Jitter mixes the order of arrival: the tree lists node kChosen wherever it came.
    const QString chosenIp = QStringLiteral("127.0.0.%1").arg(kChosen + 2);
    const QList<QTreeWidgetItem*> found =
        f.TreeView1->findItems(QLatin1Char('[') + chosenIp + QLatin1Char(']'), Qt::MatchContains);
    ASSERT_EQ(found.size(), 1);
    const int chosenRow = f.TreeView1->indexOfTopLevelItem(found.first());
    f.TreeView1->setCurrentItem(found.first());
    const QStringList chosenPorts{"112", "113", "114", "115"}; // Sub-Net 7
    const auto pageIsChosenNode = [&] {
        return f.Edit_IPAddr->text() == chosenIp && Universes(f) == chosenPorts;
    };
    ASSERT_TRUE(pageIsChosenNode());
    QTest::qWait(300); // some rounds of unsolicited replies from everyone
    EXPECT_TRUE(pageIsChosenNode());

    // "读": nothing changes anywhere; the node's answer arrives in time.
    std::vector<sim::NodeState> before = Snapshot(b);
    QTest::mouseClick(f.SpeedButton4, Qt::LeftButton);
    QTest::qWait(1200);
    ExpectUnchanged(b, before, -1, "a read");
    EXPECT_EQ(b.node(kChosen).Received(0x6000), 1u);
    EXPECT_EQ(b.window.CountLog(QStringLiteral("No answer from")), 0);
    EXPECT_TRUE(pageIsChosenNode());

    // "写": the chosen node alone takes the universes, and the page shows them.
    SetUniverses(f, {"300", "301", "302", "303"});
    QTest::mouseClick(f.SpeedButton25, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Universes(f).first() == "300"; }, 3000));
    QTest::qWait(300);
    ExpectUnchanged(b, before, kChosen, "a write of universes");
    EXPECT_EQ(b.node(kChosen).PortAddress(3), 303);
    EXPECT_EQ(Universes(f), (QStringList{"300", "301", "302", "303"}));

    // "读IP信息" then "写IP信息": again the chosen node alone.
    before = Snapshot(b);
    QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.SpeedButton7->isHidden(); }, 3000))
        << "offered once the node's own answer filled the boxes";
    ExpectUnchanged(b, before, -1, "a read of the IP settings");
    f.Edit_gateway->setText(QStringLiteral("127.0.0.9"));
    QTest::mouseClick(f.SpeedButton7, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.node(kChosen).gateway == 0x7F000009u; }, 3000));
    QTest::qWait(300);
    ExpectUnchanged(b, before, kChosen, "a write of the IP settings");
    EXPECT_EQ(f.Edit_IPAddr->text(), chosenIp);
    EXPECT_EQ(f.ComboBox_MAC->currentIndex(), chosenRow);
}

TEST(NodePageLoopback, TwoNodesOnOneAddressAreBothListedMarkedAndSaidOnce) {
    Bench b(3, false, [](sim::NodeSimulator::Options& o) { o.sharedIpNodes = 2; });
    TForm1& f = b.form();
    Search(b, 6);
    ASSERT_EQ(b.window.nodes().NodeCount(), 3);
    EXPECT_EQ(b.window.LogLines().count(QStringLiteral(
                  "IP conflict: 127.0.0.2 is used by 02:4E:56:00:00:01 and 02:4E:56:00:00:02")),
              1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(f.TreeView1->topLevelItem(k)->icon(0).isNull(), k == 2) << "node " << k;
}

TEST(NodePageLoopback, NodesWithoutAMacAreToldApartByAddress) {
    Bench b(3, false, [](sim::NodeSimulator::Options& o) { o.zeroMacNodes = 2; });
    TForm1& f = b.form();
    Search(b, 6);
    ASSERT_EQ(b.window.nodes().NodeCount(), 3);
    EXPECT_TRUE(f.TreeView1->topLevelItem(0)->text(0).startsWith(QStringLiteral("0[127.0.0.2]")));
    EXPECT_TRUE(f.TreeView1->topLevelItem(1)->text(0).startsWith(QStringLiteral("1[127.0.0.3]")));
    EXPECT_EQ(b.window.CountLog(QStringLiteral("IP conflict")), 0);
}

TEST(NodePageLoopback, IpSettingsAreReadAndWritten) {
    Bench b;
    TForm1& f = b.form();
    Search(b, 6);
    b.node(2).dhcp = true;
    b.node(2).mask = 0xFFFFFF00;
    f.Edit_Mask->setText(QStringLiteral("1.1.1.1"));
    f.Edit_gateway->setText(QStringLiteral("1.1.1.1"));

    QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
    EXPECT_TRUE(f.SpeedButton7->isHidden()) << "not before the node's answer";
    // The IpProgReply, then the poll it triggers answered by all three nodes.
    ASSERT_TRUE(b.WaitLog(kPollReplyLine, 9));
    EXPECT_FALSE(f.SpeedButton7->isHidden()) << "the answer offers \"写IP信息\"";
    EXPECT_EQ(b.window.CountLog(QStringLiteral("Receive from IP127.0.0.4 OpIpProgReply:")), 1);
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("127.0.0.4"));
    EXPECT_EQ(f.Edit_Mask->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(f.Edit_gateway->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(f.ComboBox_dhcp->currentIndex(), 1);

    // A box without a valid address: nothing leaves, the log names the box.
    f.Edit_gateway->setText(QStringLiteral("127.0.0"));
    QTest::mouseClick(f.SpeedButton7, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(b.node(2).Received(kOpIpProg), 1u);
    EXPECT_EQ(
        b.window.CountLog(QStringLiteral("Gateway网关: \"127.0.0\" is not a valid IPv4 address")),
        1);
    EXPECT_FALSE(f.SpeedButton7->isHidden());

    // Static settings with a new address: the node takes them and is then found there.
    f.Edit_IPAddr->setText(QStringLiteral("127.0.0.44"));
    f.Edit_Mask->setText(QStringLiteral("255.255.0.0"));
    f.Edit_gateway->setText(QStringLiteral("127.0.0.9"));
    f.ComboBox_dhcp->setCurrentIndex(0);
    QTest::mouseClick(f.SpeedButton7, Qt::LeftButton);
    EXPECT_TRUE(f.SpeedButton7->isHidden());
    ASSERT_TRUE(b.WaitLog(kPollReplyLine, 12));
    EXPECT_EQ(b.node(2).ip, 0x7F00002Cu);
    EXPECT_EQ(b.node(2).mask, 0xFFFF0000u);
    EXPECT_EQ(b.node(2).gateway, 0x7F000009u);
    EXPECT_FALSE(b.node(2).dhcp);
    EXPECT_EQ(b.window.LogLines().count(
                  QStringLiteral("Send To IP:127.0.0.4 Art-Net OpIpProg Length:34")),
              2);
    EXPECT_EQ(f.TreeView1->topLevelItem(2)->text(0),
              QStringLiteral("2[127.0.0.44]NOVAGATE sim node 3MAC:02:4E:56:00:00:03:"));
    EXPECT_EQ(b.window.nodes().NodeCount(), 3);
}

TEST(NodePageLoopback, PerPortRepliesFillEachPortFromItsOwnBind) {
    Bench b(1, true);
    b.node(0).subSwitch = 2; // ports 32..35
    b.node(0).swOut = {4, 9, 1, 15};
    TForm1& f = b.form();
    Search(b, 8);
    EXPECT_EQ(b.window.nodes().NodeCount(), 1);
    // BindIndex 1 carries port A alone, BindIndex 2..4 ports B..D.
    EXPECT_EQ(Universes(f), (QStringList{"36", "41", "33", "47"}));
    EXPECT_EQ(b.window.nodes().NodeTable()[0].universe,
              (std::array<std::uint16_t, 4>{36, 41, 33, 47}));
}

TEST(NodePageLoopback, ClearForgetsNodesAndResponders) {
    Bench b;
    TForm1& f = b.form();
    Search(b, 6);
    f.ComboBox_UID->addItem(QStringLiteral("responder"));
    QTest::mouseClick(f.SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(f.TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(f.ComboBox_MAC->count(), 0);
    EXPECT_EQ(f.ComboBox_UID->count(), 0);
    EXPECT_EQ(b.window.nodes().NodeCount(), 0);

    Search(b, 6);
    EXPECT_EQ(f.TreeView1->topLevelItem(0)->text(0),
              QStringLiteral("0[127.0.0.2]NOVAGATE sim node 1MAC:02:4E:56:00:00:01:"));
}

TEST(NodePageLoopback, TwoHundredFiftySixNodesAreAllListed) {
    Bench b(256);
    TForm1& f = b.form();
    Search(b, 512);
    ASSERT_EQ(b.window.nodes().NodeCount(), 256);
    QSet<QString> macs;
    for (int k = 0; k < 256; ++k)
        macs.insert(f.ComboBox_MAC->itemText(k).mid(
            f.ComboBox_MAC->itemText(k).indexOf(QLatin1Char('-')) + 1));
    EXPECT_EQ(macs.size(), 256);
    EXPECT_EQ(b.window.CountLog(QStringLiteral("Node table full")), 0);
}

} // namespace
