// The real window against the node simulator on loopback: search, universes, IP settings.

#include "NodePageFixture.h"

#include "sim/NodeSimulator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t kOpAddress = 0x6000;
constexpr std::uint16_t kOpIpProg = 0xF800;

// Tool and simulator on the same free port; the tool broadcasts to 127.255.255.255.
struct Bench {
    explicit Bench(int nodes = 3, bool perPort = false)
        : port(Window::FreePort()), window(port, port) {
        sim::NodeSimulator::Options o;
        o.nodes = nodes;
        o.port = port;
        o.perPortReplies = perPort;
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
                  QStringLiteral("Send To IP:127.0.0.4 Art-Net OpAddress Length:108")),
              1);

    // Another node's stored values on the page, then back to the written node and "读":
    // the node's answer shows its new ports.
    f.TreeView1->setCurrentItem(f.TreeView1->topLevelItem(0));
    EXPECT_EQ(Universes(f), (QStringList{"0", "1", "2", "3"}));
    b.window.nodes().SelectNode(2);
    EXPECT_EQ(Universes(f), (QStringList{"32", "33", "34", "35"}))
        << "the table keeps the values of the search";
    QTest::mouseClick(f.SpeedButton4, Qt::LeftButton);
    ASSERT_TRUE(b.WaitLog(kPollReplyLine, 8));
    EXPECT_EQ(Universes(f), (QStringList{"300", "301", "302", "303"}));
    EXPECT_EQ(b.node(2).PortAddress(3), 303) << "a read changes nothing";
    EXPECT_EQ(b.window.nodes().NodeCount(), 3);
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
    EXPECT_FALSE(f.SpeedButton7->isHidden()) << "a read shows \"写IP信息\"";
    // The IpProgReply, then the poll it triggers answered by all three nodes.
    ASSERT_TRUE(b.WaitLog(kPollReplyLine, 9));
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

TEST(NodePageLoopback, PerPortRepliesFillThePageOnlyFromBindIndexOne) {
    Bench b(1, true);
    b.node(0).subSwitch = 2; // ports 32..35
    TForm1& f = b.form();
    Search(b, 8);
    EXPECT_EQ(b.window.nodes().NodeCount(), 1);
    // BindIndex 1 carries port A alone; the later replies (ports B to D) leave the page alone.
    EXPECT_EQ(f.Edit_Universe[0]->text(), QStringLiteral("32"));
    EXPECT_EQ(b.window.nodes().NodeTable()[0].universe[0], 32);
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
