// The Art-Net page against received datagrams fed straight into the receive path, and the
// rules of the universe boxes.

#include "NodePageFixture.h"

#include "artnet/UdpEndpoint.h"
#include "ui/NumericBox.h"
#include "ui/UpDown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ReplyFields {
    std::array<std::uint8_t, 4> ip{10, 1, 2, 3};
    std::uint8_t net = 1, sub = 2;
    std::array<std::uint8_t, 4> swOut{5, 6, 7, 8};
    std::array<std::uint8_t, 6> mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // Written to the reply as given. The tests pair bindIndex 2 with numPorts 1 to describe a node
    // that reports one port per reply.
    std::uint8_t bindIndex = 0;
    std::uint8_t numPorts = 4;
    const char* name = "Stage left";
    // Final size of the datagram. PollReply fills all 239 bytes first and cuts afterwards, so a
    // smaller length drops the trailing fields (MAC, BindIndex) instead of moving them.
    std::size_t length = 239;
};

// Writes each field at a fixed offset in a zero-filled 239-byte buffer. The 8-byte ID copy
// includes the literal's terminating zero. Byte 8 stays zero and byte 9 is 0x21, giving opcode
// 0x2100 in little-endian order. The name is copied without a terminator; the zero fill ends it.
Bytes PollReply(const ReplyFields& s) {
    Bytes r(239, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, r.begin());
    r[9] = 0x21;
    std::copy(s.ip.begin(), s.ip.end(), r.begin() + 10);
    r[18] = s.net;
    r[19] = s.sub;
    std::copy(s.name, s.name + std::strlen(s.name), r.begin() + 44);
    std::copy(s.swOut.begin(), s.swOut.end(), r.begin() + 190);
    std::copy(s.mac.begin(), s.mac.end(), r.begin() + 201);
    r[211] = s.bindIndex;
    r[173] = s.numPorts;
    // Resizing last keeps every field at its offset, so a cut reply is a prefix of the full one.
    r.resize(s.length);
    return r;
}

// Builds a 34-byte ArtIpProgReply with opcode 0xF900 (bytes 8 and 9) and ProtVer 14. It places IP
// at 16, mask at 20, status at 26 and gateway at 28–31. A length of 30 therefore cuts the gateway.
Bytes IpProgReply(std::array<std::uint8_t, 4> ip, std::array<std::uint8_t, 4> mask,
                  std::array<std::uint8_t, 4> gateway, std::uint8_t status) {
    Bytes r(34, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, r.begin());
    r[9] = 0xF9;
    r[11] = 14; // ProtVer
    std::copy(ip.begin(), ip.end(), r.begin() + 16);
    std::copy(mask.begin(), mask.end(), r.begin() + 20);
    r[26] = status;
    std::copy(gateway.begin(), gateway.end(), r.begin() + 28);
    return r;
}

// Texts of the four universe boxes in order A to D, for comparing the whole page in one
// expectation.
QStringList Universes(const TForm1& f) {
    QStringList texts;
    for (QLineEdit* box : f.Edit_Universe)
        texts << box->text();
    return texts;
}

// Spinner positions of the four boxes. They are checked apart from the texts because a wrapped
// step can leave a position that differs from the shown text.
std::array<int, 4> Positions(const TForm1& f) {
    return {f.UpDownUniverse[0]->position(), f.UpDownUniverse[1]->position(),
            f.UpDownUniverse[2]->position(), f.UpDownUniverse[3]->position()};
}

// Table-driven: each case sets box A, optionally presets the box under test, then either types
// text or presses a spinner button and checks the text, the position and the error list.
TEST(UniverseBoxes, ChangeAndSpinRules) {
    enum class Act { Set, Up, Down };
    struct Case {
        const char* what;
        const char* portA;
        int box;
        const char* before; // text of the box before the act (box > 0)
        Act act;
        const char* typed;
        const char* shown;
        int position;
    };
    // Box A is clamped to 32767. Boxes B–D stay in A's block of 16: with A=16 the block is 16..31,
    // so 65535 shows 31. With A=300 a cleared box falls to 288, which is 300 rounded down to a
    // multiple of 16. In the wrap cases the text wraps inside the block while the position keeps
    // the stepped value (32, 15). Position -1 means an error is expected instead.
    const Case cases[] = {
        {"65535 in box 1", "0", 0, nullptr, Act::Set, "65535", "32767", 32767},
        {"65535 in box 2 with A=16", "16", 1, nullptr, Act::Set, "65535", "31", 31},
        {"cleared box 3 with A=300", "300", 2, nullptr, Act::Set, "", "288", 288},
        {"up on B=31 with A=16 wraps in the block", "16", 1, "31", Act::Up, nullptr, "16", 32},
        {"down on B=16 with A=16 wraps to the block's end", "16", 1, "16", Act::Down, nullptr, "31",
         15},
        {"down on A=0 stays 0", "0", 0, nullptr, Act::Down, nullptr, "0", 0},
        {"up on A=32767 stays 32767", "32767", 0, nullptr, Act::Up, nullptr, "32767", 32767},
        {"up on A=15 carries into the Sub-Net", "15", 0, nullptr, Act::Up, nullptr, "16", 16},
        {"a number too big for 32 bits", "0", 3, nullptr, Act::Set, "99999999999", "99999999999",
         -1},
    };
    // A fresh Window per case, so neither box values nor collected errors leak between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        TForm1& f = *w.form;
        // Box A is set first because the limits of boxes B–D follow its value.
        f.Edit_Universe[0]->setText(QString::fromLatin1(c.portA));
        QLineEdit* box = f.Edit_Universe[static_cast<std::size_t>(c.box)];
        if (c.before)
            box->setText(QString::fromLatin1(c.before));
        // A Set goes through setText, the same path as pasted text, so it skips the key filter
        // tested below.
        if (c.act == Act::Set)
            box->setText(QString::fromLatin1(c.typed));
        else
            f.UpDownUniverse[static_cast<std::size_t>(c.box)]->press(
                c.act == Act::Up ? UpDown::Button::Next : UpDown::Button::Previous);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
        // Position -1 marks a conversion failure: the text stays as typed and exactly one
        // conversion error naming it is reported.
        if (c.position >= 0) {
            EXPECT_EQ(f.UpDownUniverse[static_cast<std::size_t>(c.box)]->position(), c.position);
            EXPECT_TRUE(w.errors.isEmpty());
        } else {
            EXPECT_EQ(w.errors,
                      QStringList{numericbox::ConversionErrorText(QString::fromLatin1(c.typed))});
        }
    }
}

TEST(UniverseBoxes, KeysPasteAndClick) {
    Window w;
    TForm1& f = *w.form;
    f.show();
    QLineEdit* a = f.Edit_Universe[0];
    a->setFocus();
    // Moves the cursor to the end without selecting, so the typed keys append to any existing
    // text.
    a->end(false);
    // Of "1a-2 " only the digits 1 and 2 get through, which gives "12".
    QTest::keyClicks(a, QStringLiteral("1a-2 "));
    EXPECT_EQ(a->text(), QStringLiteral("12")) << "only digits pass the key filter";
    QTest::keyClick(a, Qt::Key_Backspace);
    EXPECT_EQ(a->text(), QStringLiteral("1"));

    // Pasted text is not filtered: the error display, and the box keeps the text.
    f.Edit_Universe[2]->setText(QStringLiteral("3x"));
    EXPECT_EQ(w.errors, QStringList{numericbox::ConversionErrorText(QStringLiteral("3x"))});
    EXPECT_EQ(f.Edit_Universe[2]->text(), QStringLiteral("3x"));

    // One click into box B selects its whole text.
    QTest::mouseClick(f.Edit_Universe[1], Qt::LeftButton);
    EXPECT_EQ(f.Edit_Universe[1]->selectedText(), f.Edit_Universe[1]->text());
}

TEST(NodeDiscovery, RepliesFillTheTableTreeMacListAndPage) {
    Window w;
    TForm1& f = *w.form;
    NodePage& nodes = w.nodes();
    // MAC text ends in a colon, as MacText formats it; every expected string below repeats that
    // form.
    const QString firstMac = QStringLiteral("00:1A:2B:3C:4D:5E:");

    // The receive handler is called directly with the bytes and the sender's text, so no socket
    // traffic is involved.
    f.NMUDP1DataReceived(PollReply({}), QStringLiteral("10.1.2.3"));
    ASSERT_EQ(nodes.NodeCount(), 1);
    EXPECT_EQ(f.TreeView1->topLevelItem(0)->text(0),
              QStringLiteral("0[10.1.2.3]Stage leftMAC:") + firstMac);
    EXPECT_EQ(f.ComboBox_MAC->itemText(0), QStringLiteral("No.1-") + firstMac);
    EXPECT_EQ(f.ComboBox_MAC->currentIndex(), 0);
    EXPECT_TRUE(w.LogLines().contains(
        QStringLiteral("Receive from IP:10.1.2.3 OpPollReply Stage leftMAC:") + firstMac));
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("10.1.2.3"));
    // The default reply gives Net 1, Sub-Net 2, SwOut 5..8, which is 293..296 on both the boxes
    // and the spinners.
    EXPECT_EQ(Universes(f), (QStringList{"293", "294", "295", "296"}));
    EXPECT_EQ(Positions(f), (std::array<int, 4>{293, 294, 295, 296}));
    EXPECT_EQ(nodes.NodeTable()[0].universe, (std::array<std::uint16_t, 4>{293, 294, 295, 296}));

    // The same node from a new address: its entry and tree text follow, nothing is added.
    ReplyFields moved;
    moved.ip = {10, 1, 2, 99};
    // Same MAC from a new sender: the entry is matched by MAC and only its address and tree text
    // change.
    f.NMUDP1DataReceived(PollReply(moved), QStringLiteral("10.1.2.99"));
    EXPECT_EQ(nodes.NodeCount(), 1);
    EXPECT_EQ(f.TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(f.TreeView1->topLevelItem(0)->text(0),
              QStringLiteral("0[10.1.2.99]Stage leftMAC:") + firstMac);
    EXPECT_EQ(f.ComboBox_MAC->count(), 1);
    EXPECT_EQ(nodes.NodeTable()[0].ip, (artnet::Ipv4{10, 1, 2, 99}));

    // The second bound reply of another node (one port per reply): listed with that port as
    // its port B; nothing of the first node's page is carried over.
    ReplyFields bound;
    bound.ip = {10, 1, 2, 4};
    bound.mac = {0, 0, 0, 0, 0, 2};
    bound.bindIndex = 2;
    bound.numPorts = 1;
    bound.net = 0;
    f.NMUDP1DataReceived(PollReply(bound), QStringLiteral("10.1.2.4"));
    ASSERT_EQ(nodes.NodeCount(), 2);
    // Bind 2 with one port per reply puts that reply's first port into slot B: 0 * 256 + 2 * 16 +
    // 5 = 37. The other slots stay 0.
    EXPECT_EQ(nodes.NodeTable()[1].universe, (std::array<std::uint16_t, 4>{0, 37, 0, 0}));
    EXPECT_EQ(f.ComboBox_MAC->currentIndex(), 1) << "the node added last is selected";
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("10.1.2.4")) << "and the page shows it";
    EXPECT_EQ(f.ComboBox_MAC->itemText(1), QStringLiteral("No.2-00:00:00:00:00:02:"));

    // Shorter than any revision's reply: said so, nothing changes.
    ReplyFields cut;
    // 197 bytes is one below the 198-byte minimum named in the log line. The MAC is cleared so a
    // later 200-byte version has no MAC to match by.
    cut.length = 197;
    cut.mac = {};
    f.NMUDP1DataReceived(PollReply(cut), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(nodes.NodeCount(), 2);
    EXPECT_EQ(w.CountLog(QStringLiteral(
                  "Ignored datagram from 10.9.9.9: ArtPollReply shorter than 198 bytes")),
              1);
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("10.1.2.4"));
    // An older revision's 200-byte reply ends before its MAC: listed, known by its address.
    cut.length = 200;
    // 200 bytes end before the MAC at 201..206, so the node is matched by its address 10.9.9.9.
    // That address is new, so it becomes a third node.
    f.NMUDP1DataReceived(PollReply(cut), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(nodes.NodeCount(), 3);
}

TEST(NodeDiscovery, A257thNodeIsRefusedAndSaidOnce) {
    Window w;
    TForm1& f = *w.form;
    ReplyFields s;
    // 258 replies whose MACs end in i >> 8 and i. Indices 0..255 fill the table and i = 256 and
    // 257 are refused.
    for (int i = 0; i < 258; ++i) {
        s.mac = {0x02, 0, 0, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
        f.NMUDP1DataReceived(PollReply(s), QStringLiteral("10.1.2.3"));
    }
    // Repeating the last refused reply checks that the full-table message is logged only once.
    f.NMUDP1DataReceived(PollReply(s), QStringLiteral("10.1.2.3")); // the 258th again
    EXPECT_EQ(w.nodes().NodeCount(), 256);
    EXPECT_EQ(f.TreeView1->topLevelItemCount(), 256);
    EXPECT_EQ(f.ComboBox_MAC->count(), 256);
    // Slot 255 holds i = 255, whose MAC ends in 00:FF.
    EXPECT_EQ(f.ComboBox_MAC->itemText(255), QStringLiteral("No.256-02:00:00:00:00:FF:"));
    EXPECT_EQ(w.CountLog(QStringLiteral("Node table full (256 nodes)")), 1);

    // A known node still refreshes its entry while the table is full.
    s.mac = {0x02, 0, 0, 0, 0, 7};
    s.ip = {10, 0, 0, 7};
    f.NMUDP1DataReceived(PollReply(s), QStringLiteral("10.0.0.7"));
    // The refreshed entry keeps index 7; its text starts with the index and the new address.
    EXPECT_TRUE(f.TreeView1->topLevelItem(7)->text(0).startsWith(QStringLiteral("7[10.0.0.7]")));

    // After this the table holds one node, and the once-refused MAC takes the first slot, shown as
    // "No.1".
    f.nodes().SpeedButton3Click();
    s.mac = {0x02, 0, 0, 0, 1, 1}; // the refused 258th
    f.NMUDP1DataReceived(PollReply(s), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(w.nodes().NodeCount(), 1);
    EXPECT_EQ(f.ComboBox_MAC->itemText(0), QStringLiteral("No.1-02:00:00:00:01:01:"));
}

TEST(NodeDiscovery, ChoosingANodeInTheTreeOrMacListFillsThePage) {
    Window w;
    TForm1& f = *w.form;
    f.show();
    // Three nodes with the default Net 1, Sub-Net i and SwOut 0..3, so node i covers 256 + 16 * i
    // up to 3 more.
    for (std::uint8_t i = 0; i < 3; ++i) {
        ReplyFields s;
        s.ip = {10, 0, 0, static_cast<std::uint8_t>(10 + i)};
        s.sub = i;
        s.swOut = {0, 1, 2, 3};
        s.mac = {0, 0, 0, 0, 0, i};
        // The sender text "x" is no address; the page shows the IP field inside the reply.
        f.NMUDP1DataReceived(PollReply(s), QStringLiteral("x"));
    }
    // Choosing a tree item must add exactly one log line, the item's own text.
    const int linesBefore = w.LogLines().size();
    f.TreeView1->setCurrentItem(f.TreeView1->topLevelItem(0));
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("10.0.0.10"));
    EXPECT_EQ(Universes(f), (QStringList{"256", "257", "258", "259"}));
    EXPECT_EQ(f.ComboBox_MAC->currentIndex(), 0);
    EXPECT_EQ(w.LogLines().size(), linesBefore + 1);
    EXPECT_EQ(w.LogLines().last(), f.TreeView1->topLevelItem(0)->text(0));

    // The MAC list as a user chooses from it (keyboard): the tree keeps its selection.
    f.ComboBox_MAC->setFocus();
    // A Down key changes the combo's index like a user would; the tree's current item is left on
    // node 0.
    QTest::keyClick(f.ComboBox_MAC, Qt::Key_Down);
    EXPECT_EQ(f.ComboBox_MAC->currentIndex(), 1);
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("10.0.0.11"));
    EXPECT_EQ(Universes(f), (QStringList{"272", "273", "274", "275"}));
    EXPECT_EQ(f.TreeView1->currentItem(), f.TreeView1->topLevelItem(0));
    EXPECT_EQ(w.nodes().SelectedNode(), 1);
}

TEST(NodeDiscovery, ThePageShowsAndWritesTheSelectedNodeOnly) {
    Window w;
    TForm1& f = *w.form;
    // The last address byte is also the MAC's last byte, so equal `last` values name the same
    // node. With Net 0 the universes are 16 * sub up to 16 * sub + 3.
    const auto reply = [&](std::uint8_t last, std::uint8_t sub) {
        ReplyFields s;
        s.ip = {127, 0, 0, last};
        s.net = 0;
        s.sub = sub;
        s.swOut = {0, 1, 2, 3};
        s.mac = {2, 0, 0, 0, 0, last};
        f.NMUDP1DataReceived(PollReply(s), QStringLiteral("127.0.0.%1").arg(last));
    };
    reply(2, 0);
    reply(3, 1);
    f.TreeView1->setCurrentItem(f.TreeView1->topLevelItem(0)); // the user chooses node 0
    ASSERT_EQ(Universes(f), (QStringList{"0", "1", "2", "3"}));

    // Other nodes, known or new, answer: their rows follow, the page and the choice stay.
    reply(3, 5);
    reply(4, 6);
    EXPECT_EQ(w.nodes().NodeCount(), 3);
    EXPECT_EQ(w.nodes().NodeTable()[1].universe, (std::array<std::uint16_t, 4>{80, 81, 82, 83}));
    EXPECT_EQ(f.ComboBox_MAC->currentIndex(), 0);
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(Universes(f), (QStringList{"0", "1", "2", "3"}));

    // The chosen node's own reply shows its current values; so does choosing it again.
    reply(2, 2);
    EXPECT_EQ(Universes(f), (QStringList{"32", "33", "34", "35"}));
    w.nodes().SelectNode(1);
    EXPECT_EQ(Universes(f), (QStringList{"80", "81", "82", "83"}));
    w.nodes().SelectNode(0);
    EXPECT_EQ(Universes(f), (QStringList{"32", "33", "34", "35"}));

    // A write goes to the node table's address, whatever the IP box holds.
    f.Edit_IPAddr->setText(QStringLiteral("127.0.0.3"));
    f.Edit_Universe[2]->setText(QStringLiteral("40"));
    // SpeedButton25 sends an ArtAddress; 107 bytes matches the length BuildArtAddressWrite
    // returns.
    QTest::mouseClick(f.SpeedButton25, Qt::LeftButton);
    EXPECT_EQ(w.CountLog(QStringLiteral("Send To IP:127.0.0.2 Art-Net OpAddress Length:107")), 1);
    // Nothing answers on loopback, so the request times out and logs once. qWaitFor spins the
    // event loop for up to 5000 ms meanwhile.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.CountLog(QStringLiteral("No answer from 127.0.0.2")) == 1; }, 5000));
}

TEST(NodeDiscovery, NodesSharingAnAddressAreMarkedAndWarnedAbout) {
    Window w;
    TForm1& f = *w.form;
    const auto reply = [&](std::uint8_t macByte, std::uint8_t ipByte) {
        ReplyFields s;
        s.ip = {127, 0, 0, ipByte};
        s.mac = {2, 0, 0, 0, 0, macByte};
        f.NMUDP1DataReceived(PollReply(s), QStringLiteral("127.0.0.%1").arg(ipByte));
    };
    // A node is marked when its tree item carries an icon.
    const auto marked = [&](int i) { return !f.TreeView1->topLevelItem(i)->icon(0).isNull(); };
    const QString line =
        QStringLiteral("IP conflict: 127.0.0.9 is used by 02:00:00:00:00:01 and 02:00:00:00:00:02");
    reply(1, 9);
    reply(2, 8);
    EXPECT_FALSE(marked(0));
    reply(2, 9); // node 2 moves onto node 1's address
    // Further replies with the conflict still present must not repeat the conflict line.
    reply(1, 9);
    reply(2, 9);
    EXPECT_EQ(w.LogLines().count(line), 1) << "said once";
    EXPECT_TRUE(marked(0));
    EXPECT_TRUE(marked(1));

    // Writing to an address two nodes share goes ahead but logs a warning naming the count.
    f.Edit_Universe[3]->setText(QStringLiteral("300"));
    QTest::mouseClick(f.SpeedButton25, Qt::LeftButton);
    EXPECT_EQ(w.CountLog(QStringLiteral(
                  "Warning: 127.0.0.9 is used by 2 nodes; each of them may take this write")),
              1);

    reply(2, 7); // and moves away again
    EXPECT_FALSE(marked(0));
    EXPECT_FALSE(marked(1));
}

// With an empty table the three buttons and SpeedButton7Click leave the log unchanged, report no
// error, and SpeedButton7 stays hidden.
TEST(NodeAddressing, WithNoNodeTheFourButtonsDoNothing) {
    Window w;
    TForm1& f = *w.form;
    const QString log = f.Message->toPlainText();
    for (QPushButton* button : {f.SpeedButton4, f.SpeedButton25, f.SpeedButton6})
        QTest::mouseClick(button, Qt::LeftButton);
    w.nodes().SpeedButton7Click();
    EXPECT_EQ(f.Message->toPlainText(), log);
    EXPECT_TRUE(f.SpeedButton7->isHidden());
    EXPECT_TRUE(w.errors.isEmpty());
}

TEST(NodeAddressing, ANodeReportingIp0000IsListedButNeverAddressed) {
    Window w;
    TForm1& f = *w.form;
    ReplyFields unset;
    unset.ip = {0, 0, 0, 0};
    f.NMUDP1DataReceived(PollReply(unset), QStringLiteral("10.1.2.3"));
    ASSERT_EQ(w.nodes().NodeCount(), 1);
    const int sent = w.CountLog(QStringLiteral("Send To IP:"));
    for (QPushButton* button : {f.SpeedButton4, f.SpeedButton25, f.SpeedButton6})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w.CountLog(QStringLiteral("Send To IP:")), sent) << "nothing goes to 0.0.0.0";
    // Each of the three clicks logs the refusal once, three in all, and none sends a packet.
    EXPECT_EQ(w.CountLog(QStringLiteral("reports IP 0.0.0.0: it cannot be addressed")), 3);
    EXPECT_TRUE(w.errors.isEmpty());
}

TEST(NodeDiscovery, ANodeSilentFor30SecondsIsShownAsGoneUntilItAnswersAgain) {
    Window w;
    TForm1& f = *w.form;
    NodePage& nodes = w.nodes();
    // A fixed time point that the test advances by hand through the injected clock, so no real
    // waiting is needed.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    nodes.clock = [&] { return now; };
    f.NMUDP1DataReceived(PollReply({}), QStringLiteral("10.1.2.3"));
    ReplyFields other;
    other.ip = {10, 1, 2, 4};
    other.mac = {0, 0, 0, 0, 0, 2};
    now += std::chrono::seconds(10);
    f.NMUDP1DataReceived(PollReply(other), QStringLiteral("10.1.2.4"));
    QTreeWidgetItem* first = f.TreeView1->topLevelItem(0);

    // The second node answered 10 s after the first, so at this point it was heard 19 s ago.
    now += std::chrono::seconds(19); // 29 s after the first node's reply
    nodes.MarkSilentNodes();
    EXPECT_FALSE(nodes.Gone(0));
    // At 30 s the first node counts as gone, so the limit includes 30 s itself.
    now += std::chrono::seconds(1);
    nodes.MarkSilentNodes();
    // A second pass over the same silent node checks that the log line is written once.
    nodes.MarkSilentNodes();
    EXPECT_TRUE(nodes.Gone(0));
    EXPECT_FALSE(nodes.Gone(1)) << "heard 20 s ago";
    EXPECT_TRUE(first->font(0).italic());
    EXPECT_FALSE(first->toolTip(0).isEmpty());
    EXPECT_EQ(w.CountLog(QStringLiteral("Node 10.1.2.3 not heard for 30 s: shown as gone")), 1)
        << "said once";
    EXPECT_EQ(nodes.NodeCount(), 2) << "it stays listed";

    // A fresh reply from the same node clears the gone marks: no italics and no tooltip.
    f.NMUDP1DataReceived(PollReply({}), QStringLiteral("10.1.2.3"));
    EXPECT_FALSE(nodes.Gone(0));
    EXPECT_FALSE(first->font(0).italic());
    EXPECT_TRUE(first->toolTip(0).isEmpty());
}

// The three IP boxes, the DHCP choice and whether "写IP信息" is offered.
QStringList IpPage(const TForm1& f) {
    // Five strings in a fixed order so a whole snapshot of the IP page can be compared before and
    // after a datagram.
    return {f.Edit_IPAddr->text(), f.Edit_Mask->text(), f.Edit_gateway->text(),
            QString::number(f.ComboBox_dhcp->currentIndex()),
            f.SpeedButton7->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown")};
}

TEST(NodeAddressing, IpProgReplyIsTakenOnlyFromTheNodeAskedWhileItIsAsked) {
    Window w;
    TForm1& f = *w.form;
    ReplyFields node;
    node.ip = {127, 0, 0, 7};
    f.NMUDP1DataReceived(PollReply(node), QStringLiteral("127.0.0.7"));
    // A taken answer triggers one poll; each stray reply must trigger none.
    const QString polls = QStringLiteral("Art-Net Poll Length:18");
    const Bytes answer = IpProgReply({127, 0, 0, 7}, {255, 255, 0, 0}, {127, 0, 0, 1}, 0x40);
    // Before any answer "写IP信息" is hidden and the boxes carry the notReadFromNode property.
    EXPECT_EQ(IpPage(f).last(), QStringLiteral("hidden")) << "nothing read from the node yet";
    EXPECT_TRUE(f.Edit_Mask->property("notReadFromNode").toBool());

    // Two invalid copies of the good answer: ProtVer 13, and 30 bytes, which cuts the gateway at
    // 28..31.
    Bytes oldVersion = answer;
    oldVersion[11] = 13;
    Bytes cut = answer;
    cut.resize(30);
    struct Stray {
        const char* what;
        bool askFirst;
        Bytes datagram;
        QString from;
        QString cause; // empty: a cause already logged once (the log sums repeats up)
    };
    const Stray strays[] = {
        {"nobody asked", false, answer, "127.0.0.7", "ArtIpProgReply not asked for"},
        {"another host", true, answer, "127.0.0.8", ""},
        {"ProtVer 13", true, oldVersion, "127.0.0.7", "ArtIpProgReply ProtVer below 14"},
        {"cut at 30 bytes", true, cut, "127.0.0.7",
         "ArtIpProgReply too short to hold the IP settings"},
    };
    // Each stray must leave the page as it was, send no poll, and (where a cause is given) log
    // that cause once.
    for (const Stray& c : strays) {
        // SpeedButton6 asks the node for its IP settings, opening the window in which an answer is
        // taken.
        if (c.askFirst)
            QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
        const QStringList before = IpPage(f);
        const int pollsBefore = w.CountLog(polls);
        f.NMUDP1DataReceived(c.datagram, c.from);
        EXPECT_EQ(IpPage(f), before) << c.what;
        EXPECT_EQ(w.CountLog(polls), pollsBefore) << c.what << ": a stray reply polls nobody";
        if (!c.cause.isEmpty()) {
            EXPECT_EQ(w.CountLog(QStringLiteral("Ignored datagram from ") + c.from +
                                 QStringLiteral(": ") + c.cause),
                      1)
                << c.what;
        }
    }

    // The node asked answers: its values, "写IP信息" offered, the boxes no longer marked.
    const int pollsBefore = w.CountLog(polls);
    // The asked node's answer fills IP, mask and gateway. Status 0x40 shows as DHCP choice 1, and
    // "写IP信息" is offered.
    f.NMUDP1DataReceived(answer, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(IpPage(f), (QStringList{"127.0.0.7", "255.255.0.0", "127.0.0.1", "1", "shown"}));
    EXPECT_FALSE(f.Edit_Mask->property("notReadFromNode").toBool());
    EXPECT_EQ(w.CountLog(QStringLiteral("Receive from IP127.0.0.7 OpIpProgReply:")), 1);
    EXPECT_EQ(w.CountLog(polls), pollsBefore + 1);

    // Answered once: the same reply again is a stray.
    f.Edit_Mask->setText(QStringLiteral("255.0.0.0"));
    f.NMUDP1DataReceived(answer, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(f.Edit_Mask->text(), QStringLiteral("255.0.0.0"));

    // Too late: after the answer time the request is over and says so.
    QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
    // The request ends with "No answer" after its timeout; the answer sent afterwards leaves the
    // mask untouched.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.CountLog(QStringLiteral("No answer from 127.0.0.7")) == 1; }, 5000));
    f.NMUDP1DataReceived(answer, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(f.Edit_Mask->text(), QStringLiteral("255.0.0.0"));
}

TEST(NodeDiscovery, TheSecondPollOfASearchComesFromATimerNotABlockingWait) {
    Window w;
    const QString poll = QStringLiteral("Send To IP:127.255.255.255 Art-Net Poll Length:18");
    // The click must return after the first poll; the second arrives from a timer while qWaitFor
    // runs the event loop, within 3000 ms.
    QTest::mouseClick(w.form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(w.LogLines().count(poll), 1) << "the click returns before the second poll";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.LogLines().count(poll) == 2; }, 3000));
}

TEST(NodeDiscovery, SearchReportsAPortErrorWhenThePortIsNotHeld) {
    QUdpSocket holder; // no address sharing: the window cannot bind the port
    // Binding port 0 lets the system pick a free port. The window is then told to use that port,
    // which it cannot bind.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    Window w(holder.localPort());
    // Start-up says so once, with what to do.
    EXPECT_EQ(w.LogLines().count(QStringLiteral("Port Error !!!")), 1);
    EXPECT_EQ(w.LogLines().filter(QStringLiteral("held by another program")).size(), 1);
    // Searching with no port held repeats the port error and skips both the send and "Find
    // nodes...".
    QTest::mouseClick(w.form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(w.LogLines().count(QStringLiteral("Port Error !!!")), 2);
    EXPECT_EQ(w.CountLog(QStringLiteral("Send To IP:")), 0);
    EXPECT_EQ(w.CountLog(QStringLiteral("Find nodes...")), 0);
}

} // namespace
