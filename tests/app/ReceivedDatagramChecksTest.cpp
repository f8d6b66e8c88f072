// Malformed datagrams sent over loopback to the running window: each changes nothing the user
// sees (grid, node tree and list, the Art-Net page's boxes, the responder list) and one log
// line names its cause; beside each, its well-formed twin does take effect.

#include "common/TestWindow.h"

#include "artnet/NodePage.h"
#include "ui/LevelGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A zero-filled datagram of `length` bytes, at least 12. It holds the 8-byte id (7 letters and the
// NUL), the opcode low byte first at 8..9, and 14 at byte 11, the ProtVer low byte that the checks
// below compare with 14.
Bytes Header(std::uint16_t opcode, std::size_t length) {
    Bytes d(length, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, d.begin());
    d[8] = opcode & 0xFF;
    d[9] = opcode >> 8;
    d[11] = 14;
    return d;
}

// A 239-byte reply from 127.0.0.5. The IP at 10..13 overwrites the ProtVer bytes, and the name
// starts at byte 44. `macByte` at 206 is what makes replies 1, 2, 3 and 9 differ from one another.
Bytes PollReply(std::uint8_t macByte, const std::string& name = "node") {
    Bytes d = Header(0x2100, 239);
    d[11] = 0; // ArtPollReply has no ProtVer there
    const std::uint8_t ip[] = {127, 0, 0, 5};
    std::copy(ip, ip + 4, d.begin() + 10);
    std::copy(name.begin(), name.end(), d.begin() + 44);
    d[201] = 0x02;
    d[206] = macByte;
    d[173] = 4; // NumPortsLo
    d[211] = 1;
    return d;
}

// 34 bytes: ProtVer at 10..11, IP at 16, mask at 20 and gateway at 28.
Bytes IpProgReply(std::uint8_t hi = 0, std::uint8_t lo = 14) {
    Bytes d = Header(0xF900, 34);
    d[10] = hi;
    d[11] = lo;
    const std::uint8_t ip[] = {127, 0, 0, 5}, mask[] = {255, 255, 255, 0}, gw[] = {127, 0, 0, 1};
    std::copy(ip, ip + 4, d.begin() + 16);
    std::copy(mask, mask + 4, d.begin() + 20);
    std::copy(gw, gw + 4, d.begin() + 28);
    return d;
}

// ArtDmx on universe 0: `length` in the Length field, `present` data bytes of level 77.
Bytes ArtDmx(std::size_t length, std::size_t present, std::uint8_t hi = 0, std::uint8_t lo = 14) {
    // Length is big-endian at 16..17 and is set independently of the data actually sent. For
    // example, ArtDmx(512, 1) is 19 bytes long but claims 512.
    Bytes d = Header(0x5000, 18 + present);
    d[10] = hi;
    d[11] = lo;
    d[16] = static_cast<std::uint8_t>(length >> 8);
    d[17] = static_cast<std::uint8_t>(length & 0xFF);
    std::fill(d.begin() + 18, d.end(), std::uint8_t{77});
    return d;
}

// Takes a copy and shortens it, so a case can cut a well-formed datagram at any byte.
Bytes Cut(Bytes d, std::size_t length) {
    d.resize(length);
    return d;
}

// What the user sees of the tables and the Art-Net page.
QStringList Screen(const TForm1& f) {
    // Collects all 512 grid cells (32 rows of 16), then the node tree and lists, the IP boxes, the
    // DHCP choice, button visibility and the universe boxes. Two snapshots compare unequal if
    // anything visible changed.
    QStringList s;
    for (int r = 1; r <= 32; ++r)
        for (int c = 1; c <= 16; ++c)
            s << f.StringGrid->CellText(r, c);
    for (int i = 0; i < f.TreeView1->topLevelItemCount(); ++i)
        s << f.TreeView1->topLevelItem(i)->text(0);
    for (int i = 0; i < f.ComboBox_MAC->count(); ++i)
        s << f.ComboBox_MAC->itemText(i);
    for (int i = 0; i < f.ComboBox_UID->count(); ++i)
        s << f.ComboBox_UID->itemText(i);
    s << f.Edit_IPAddr->text() << f.Edit_Mask->text() << f.Edit_gateway->text()
      << QString::number(f.ComboBox_dhcp->currentIndex())
      << (f.SpeedButton7->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
    for (const QLineEdit* box : f.Edit_Universe)
        s << box->text();
    return s;
}

// A window on the VIEW or the Art-Net page, and a node at 127.0.0.5 that sends to it.
struct Bench {
    // Both sockets bind port 0, so the system picks free ports. The "hi" datagram and the wait for
    // the banner keep the banner's log line out of the counts a case takes later.
    explicit Bench(QWidget* TForm1::*page) {
        EXPECT_TRUE(node.bind(QHostAddress(QStringLiteral("127.0.0.5")), 0));
        EXPECT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.6")), 0));
        w->endpoint()->SetRemotePort(node.localPort()); // the window's requests reach `node`
        w->PageControl1->setCurrentWidget(w.form.get()->*page);
        Send(node, {'h', 'i'}); // the banner comes with the first datagram: out of the way
        EXPECT_TRUE(WaitLog(QStringLiteral("System Initialized Successfully!")));
    }
    // Sends to the window's own receive port on loopback, from whichever socket is passed in.
    void Send(QUdpSocket& from, const Bytes& d) {
        from.writeDatagram(reinterpret_cast<const char*>(d.data()), static_cast<qint64>(d.size()),
                           QHostAddress::LocalHost, w->endpoint()->LocalPort());
    }
    // Polls the log for up to 3 seconds for a line that contains `part`.
    bool WaitLog(const QString& part) {
        return QTest::qWaitFor([&] { return !w.LogLines().filter(part).isEmpty(); }, 3000);
    }

    TestWindow w;
    QUdpSocket node, stranger;
};

TEST(ReceivedDatagramChecks, EachMalformedDatagramChangesNothingAndSaysWhy) {
    enum class Setup { None, NodeKnown, IpSettingsAsked };
    struct Case {
        const char* what;
        QWidget* TForm1::*page;
        Setup setup;
        Bytes bad;
        bool fromStranger;
        QString cause;
        Bytes good; // from the node; takes effect
    };
    // Each good twin differs from its bad datagram only as far as needed and still changes the
    // screen. Examples are Length 2 against 0, ProtVer 15 against 13, and PollReply(2) adding a
    // second node beside 9.
    const Case cases[] = {
        {"ArtDmx of an opcode alone", &TForm1::TabSheet4, Setup::None, Cut(ArtDmx(512, 512), 10),
         false, "ArtDmx shorter than its ProtVer", ArtDmx(512, 512)},
        {"ArtDmx cut inside its header", &TForm1::TabSheet4, Setup::None, Cut(ArtDmx(512, 512), 17),
         false, "ArtDmx shorter than its header", ArtDmx(512, 512)},
        {"ArtDmx Length 0 before 512 bytes", &TForm1::TabSheet4, Setup::None, ArtDmx(0, 512), false,
         "ArtDmx Length outside 2..512", ArtDmx(2, 512)},
        {"ArtDmx Length 600 before 512 bytes", &TForm1::TabSheet4, Setup::None, ArtDmx(600, 512),
         false, "ArtDmx Length outside 2..512", ArtDmx(512, 512)},
        {"ArtDmx header without data", &TForm1::TabSheet4, Setup::None, ArtDmx(512, 0), false,
         "ArtDmx without data", ArtDmx(512, 1)},
        {"ArtDmx ProtVer 0", &TForm1::TabSheet4, Setup::None, ArtDmx(512, 512, 0, 0), false,
         "ArtDmx ProtVer below 14", ArtDmx(512, 512)},
        {"ArtDmx ProtVer 13", &TForm1::TabSheet4, Setup::None, ArtDmx(512, 512, 0, 13), false,
         "ArtDmx ProtVer below 14", ArtDmx(512, 512, 0, 15)},
        {"ArtPollReply cut before Style", &TForm1::TabSheet1, Setup::None, Cut(PollReply(1), 197),
         false, "ArtPollReply shorter than 198 bytes", PollReply(1)},
        {"ArtIpProgReply nobody asked for", &TForm1::TabSheet1, Setup::NodeKnown, IpProgReply(),
         false, "ArtIpProgReply not asked for", PollReply(2)},
        {"ArtIpProgReply from a host not asked", &TForm1::TabSheet1, Setup::IpSettingsAsked,
         IpProgReply(), true, "127.0.0.6: ArtIpProgReply not asked for", IpProgReply()},
        {"ArtIpProgReply ProtVer 13", &TForm1::TabSheet1, Setup::IpSettingsAsked,
         IpProgReply(0, 13), false, "ArtIpProgReply ProtVer below 14", IpProgReply()},
        {"ArtIpProgReply cut at 30 bytes", &TForm1::TabSheet1, Setup::IpSettingsAsked,
         Cut(IpProgReply(), 30), false, "ArtIpProgReply too short", IpProgReply()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.page); // a window of its own: the log says each cause once per interval
        TForm1& f = *b.w.form;
        if (c.setup != Setup::None) {
            b.Send(b.node, PollReply(9));
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.nodes().NodeCount() == 1; }, 3000));
        }
        if (c.setup == Setup::IpSettingsAsked)
            QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
        const QStringList before = Screen(f);
        const int lines = b.w.LogLines().size();

        // Only the "host not asked" case sends from 127.0.0.6. Its expected log line names that
        // address.
        b.Send(c.fromStranger ? b.stranger : b.node, c.bad);
        ASSERT_TRUE(b.WaitLog(c.cause));
        EXPECT_EQ(Screen(f), before);
        // Exactly one new line, so a rejected datagram may not also log a receive line.
        EXPECT_EQ(b.w.LogLines().size(), lines + 1) << "one line, naming the cause";

        b.Send(b.node, c.good);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Screen(f) != before; }, 3000))
            << "the well-formed twin takes effect";
    }
}

// Channel n is shown at row (n-1)/16+1 and column (n-1)%16+1, so (32,16) is channel 512. A Length
// of 512 with one data byte may only set channel 1.
TEST(ReceivedDatagramChecks, ArtDmxChangesOnlyTheChannelsItCarries) {
    Bench b(&TForm1::TabSheet4);
    TForm1& f = *b.w.form;
    b.Send(b.node, ArtDmx(512, 512)); // every channel 77
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StringGrid->CellText(32, 16) == "77"; }, 3000));
    Bytes one = ArtDmx(512, 1);
    one[18] = 5;
    b.Send(b.node, one); // Length 512, one data byte
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StringGrid->CellText(1, 1) == "5"; }, 3000));
    EXPECT_EQ(f.StringGrid->CellText(1, 2), QStringLiteral("77"))
        << "channel 2 keeps its level";
    EXPECT_EQ(f.StringGrid->CellText(32, 16), QStringLiteral("77"));
}

TEST(ReceivedDatagramChecks, ANodeNameNeverAddsALogLine) {
    Bench b(&TForm1::TabSheet1);
    TForm1& f = *b.w.form;
    const int lines = b.w.LogLines().size();
    b.Send(b.node, PollReply(3, "ok\nReceive from IP:6.6.6.6 OpPollReply forged\xE2\x80\xAE"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.nodes().NodeCount() == 1; }, 3000));
    EXPECT_EQ(b.w.LogLines().size(), lines + 1);
    EXPECT_TRUE(b.w.LogLines().last().contains(
        QStringLiteral("ok\\u000AReceive from IP:6.6.6.6 OpPollReply forged\\u202EMAC:")));
    EXPECT_TRUE(f.TreeView1->topLevelItem(0)->text(0).contains(QStringLiteral("\\u000A")));
}

} // namespace
