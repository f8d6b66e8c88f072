// Discovery on the RDM page: the discovery button, ArtTodData merging and the entries.

#include "RdmWindowFixture.h"

#include "rdm/RdmSweeps.h"
#include "ui/NumericBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

namespace rdmtest {
namespace {

using Discovery = RdmWindow;

// Port A's universe 300 is 0x012C, so its ArtTodControl carries Net 0x01 in byte 21 and address
// 0x2C (44) in byte 23. The other ports' universes are read back from their boxes rather than
// assumed.
TEST_F(Discovery, FindSendsAtcNoneAndAtcFlushPerPortUniverse) {
    for (QLineEdit* box : form->Edit_Universe)
        box->setText(QString());
    form->Edit_Universe[0]->setText(QStringLiteral("300"));
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);

    // Per universe: AtcNone (NOVAGATE nodes answer at once), then AtcFlush (standard nodes
    // discover again); with no node known both go to the send-to address.
    const std::vector<QByteArray> sent = Sent(8);
    // Four ports with two datagrams each make eight, in port order.
    ASSERT_EQ(sent.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint16_t expected =
            static_cast<std::uint16_t>(*numericbox::ReadNumber(form->Edit_Universe[i / 2]->text()));
        const QByteArray& d = sent[i];
        ASSERT_EQ(d.size(), 24);
        // The opcode is little-endian 0x8200 (OpTodControl), followed by protocol version 14.
        EXPECT_EQ(d.left(12), QByteArray("Art-Net\0\0\x82\0\x0e", 12));
        EXPECT_EQ(static_cast<std::uint8_t>(d[21]), expected >> 8) << i;
        // Byte 22 is the command, and i % 2 makes it alternate 0, 1 within each port.
        EXPECT_EQ(static_cast<std::uint8_t>(d[22]), i % 2) << "AtcNone, then AtcFlush";
        EXPECT_EQ(static_cast<std::uint8_t>(d[23]), expected & 0xFF) << i;
    }
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][21]), 1);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][23]), 44);
    EXPECT_EQ(Log().first(), QStringLiteral("Search for device Discover..."));
}

TEST_F(Discovery, UniversesWithoutATableAfterTheDiscoveryTimeAreAskedThenAskedOnceMore) {
    // The lambda captures now by reference, so each later step of now moves the page's clock with
    // no real waiting.
    auto now = std::chrono::steady_clock::time_point{};
    rdm().clock = [&] { return now; };
    // Ports B..D share port A's Net and Sub-Net (the boxes keep them so).
    const char* universes[] = {"256", "258", "258", "259"};
    for (std::size_t p = 0; p < 4; ++p)
        form->Edit_Universe[p]->setText(QString::fromLatin1(universes[p]));
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(Sent(8).size(), 8u);
    // Universe 256 gets a non-empty table, so it is settled and never asked again.
    Receive(TodData(1, 256, {0xA1}));
    Receive(TodData(1, 259, {})); // an empty table: asked again
    // At 2999 ms the three-second discovery time has not passed, and the whole seconds elapsed are
    // logged as 2.
    now += std::chrono::milliseconds(2999);
    rdm().TodAnswerTimeout();
    EXPECT_TRUE(Sent().empty()) << "standard nodes take seconds to discover";
    EXPECT_TRUE(Log().contains(QStringLiteral("RDM discovery: 2 s of 3")));

    // Reaching exactly 3000 ms is what lets the requests for the unsettled universes go out.
    now += std::chrono::milliseconds(1);
    form->Message->clear();
    rdm().TodAnswerTimeout();
    const std::vector<QByteArray> sent = Sent(2);
    ASSERT_EQ(sent.size(), 2u) << "258 (asked twice, sent once) and 259";
    // ArtTodRequest, byte by byte.
    QByteArray expected("Art-Net\0\x00\x80\x00\x0e", 12);
    expected += QByteArray(9, '\0');  // filler and spare
    expected += '\x01';               // 21 Net: 258 >> 8
    expected += '\x00';               // 22 Command: TodFull
    expected += '\x01';               // 23 AdCount
    expected += '\x02';               // 24 Address[0]: 258 & 0xFF
    expected += QByteArray(31, '\0'); // the rest of Address[32]
    // The request is 56 bytes: the 12-byte header, nine zeros, Net, Command, AdCount, one address
    // and 31 unused address slots.
    EXPECT_EQ(sent[0], expected);
    EXPECT_EQ(Log(),
              (QStringList{QStringLiteral("Universe 258: ArtTodRequest sent to 127.0.0.1"),
                           QStringLiteral("Universe 259: ArtTodRequest sent to 127.0.0.1")}));

    // 258 answers with a TodNak, 259 not at all: each is asked once more, then given up.
    Receive(TodData(1, 258, {}, 0xFF));
    // One second after the first request, the unanswered universes are asked again.
    now += std::chrono::seconds(1);
    form->Message->clear();
    rdm().TodAnswerTimeout();
    EXPECT_EQ(Sent(2).size(), 2u);
    EXPECT_EQ(Log().filter(QStringLiteral("ArtTodRequest sent again")).size(), 2);
    // One more second passes after the resend, and a universe still without a table is dropped
    // with a log line rather than asked a third time.
    now += std::chrono::seconds(1);
    rdm().TodAnswerTimeout();
    EXPECT_TRUE(Sent().empty()) << "asked once more only";
    EXPECT_TRUE(
        Log().contains(QStringLiteral("No node sent a table of responders for universe 258")));
    EXPECT_TRUE(
        Log().contains(QStringLiteral("No node sent a table of responders for universe 259")));
}

TEST_F(Discovery, TodDataAddsNewUidsWithTheirLabelsAndLogs) {
    // The duplicate UID inside one table becomes a single row, yet the log counts all three UIDs
    // carried.
    Receive(TodData(1, 1, {0x12AB000000C5, 0x00FF00000007, 0x12AB000000C5}),
            QStringLiteral("192.168.1.20"));
    // Addr shows the stored zero-based start address plus one, Ch the footprint and Uni the row's
    // port-address.
    EXPECT_EQ(Entries(), (QStringList{
                             QStringLiteral("1 UID:0x12AB000000C5 Addr:001 Ch:000 Uni:1"),
                             QStringLiteral("2 UID:0x00FF00000007 Addr:001 Ch:000 Uni:1"),
                         }));
    EXPECT_EQ(rdm().RdmUidList.count, 2u);
    EXPECT_EQ(Log().last(), QStringLiteral("Receive from IP192.168.1.20 Universe:1 OpTodData:3"));

    // The same UID on another port-address keeps its row and first port-address.
    form->Edit_Universe[0]->setText(QStringLiteral("261"));
    Receive(TodData(1, 0x0105, {0x00FF00000007, 0x0ABC00000001}), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(rdm().RdmUidList.count, 3u);
    // The second table repeats this UID, but the row keeps port-address 1 from its first sighting.
    EXPECT_EQ(rdm().RdmUidList.rows[1].PortAddress, 1);
    EXPECT_EQ(rdm().RdmUidList.rows[2].PortAddress, 0x0105);
    EXPECT_EQ(Entries().last(), QStringLiteral("3 UID:0x0ABC00000001 Addr:001 Ch:000 Uni:261"));
    EXPECT_EQ(Log().last(), QStringLiteral("Receive from IP10.0.0.9 Universe:261 OpTodData:2"));
}

TEST_F(Discovery, SweepRoundsAndPortAddressFilter) {
    // Port A's box holds 1 (fixture). A table is taken when its port-address is the chosen
    // port's universe, whatever its Port byte says: nodes that reply per bind report Port 1.
    struct Case {
        // port is the Port byte, commandResponse is byte 22, rounds is the sweep count expected
        // afterwards, and added says whether a row and a log line appear.
        std::uint8_t port;
        std::uint16_t portAddress;
        std::uint8_t commandResponse;
        std::int32_t rounds;
        bool added;
    } cases[] = {
        {1, 1, 0x00, 2, true},
        {2, 2, 0xFF, 7, false}, // another universe: the sweep goes on, whatever the table
        {1, 2, 0x00, 7, false},
        {3, 1, 0xFF, 0, true},
    };
    // Each case gets a fresh UID, so a duplicate can never hide a row that should have been added.
    std::uint64_t uid = 0x100000000001;
    for (const Case& c : cases) {
        // Seven works as a marker, because a table that is filtered out leaves it unchanged.
        form->rdm().sweeps.DeviceInfoSweep.rounds = 7;
        const std::size_t before = rdm().RdmUidList.count;
        const int logLines = Log().size();
        // In these cases a taken TodFull (0x00) table sets rounds to 2. A taken 0xFF table sets
        // rounds to 0 but still adds its UID.
        Receive(TodData(c.port, c.portAddress, {uid++}, c.commandResponse));
        EXPECT_EQ(form->rdm().sweeps.DeviceInfoSweep.rounds, c.rounds);
        EXPECT_EQ(rdm().RdmUidList.count, before + (c.added ? 1 : 0));
        EXPECT_EQ(Log().size(), logLines + (c.added ? 1 : 0)) << "a filtered packet logs nothing";
    }

    // After this, the filter compares against port D's universe, and the Port byte of 1 in the
    // next table does not matter.
    form->ComboBox_Port->setCurrentIndex(3); // "D", universe 3
    Receive(TodData(1, 3, {0x200000000001}));
    EXPECT_EQ(rdm().RdmUidList.rows[rdm().RdmUidList.count - 1].Uid, 0x200000000001u);
    EXPECT_EQ(rdm().RdmUidList.rows[rdm().RdmUidList.count - 1].PortAddress, 3);
}

TEST_F(Discovery, ANewTableLeavesTheSelectionOnItsResponder) {
    List({0xA1, 0xA2, 0xA3});
    // This is the first fill of an empty list.
    EXPECT_EQ(form->ComboBox_UID->currentIndex(), 0) << "an empty list selects its first entry";
    form->ComboBox_UID->setCurrentIndex(2);
    List({0xA1, 0xA2, 0xA3, 0xB1}); // B1 is new
    // The new UID leaves index 2 and the selected row on responder A3.
    EXPECT_EQ(form->ComboBox_UID->currentIndex(), 2);
    EXPECT_EQ(rdm().RdmUidList.rows[rdm().SelectedRow()].Uid, 0xA3u);
    EXPECT_TRUE(Sent().empty()) << "a new table reads nothing";
}

TEST_F(Discovery, FullListTakesNoMoreAndSaysSoOnce) {
    std::uint64_t uid = 0x010000000000;
    // A table of 600 UIDs sent in three blocks of 200 overflows the 512-row list during the third
    // block.
    for (int packet = 0; packet < 3; ++packet) { // one table of 600 UIDs in 3 blocks
        std::vector<std::uint64_t> uids;
        for (int i = 0; i < 200; ++i)
            uids.push_back(uid++);
        // The arguments after the UIDs are the command response, the UidTotal of 600 and the block
        // number.
        Receive(TodData(1, 1, uids, 0, 600, static_cast<std::uint8_t>(packet)),
                QStringLiteral("127.0.0.1"));
    }
    EXPECT_EQ(rdm().RdmUidList.count, 512u);
    EXPECT_EQ(form->ComboBox_UID->count(), 512);
    // The overflow is reported once, although UIDs keep being refused after it.
    EXPECT_EQ(Log().filter(QStringLiteral("list full")).size(), 1);
    // Each datagram still logs its own 200 UIDs, whether or not they were all taken.
    EXPECT_EQ(Log().filter(QStringLiteral("OpTodData:200")).size(), 3);

    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton); // "清除" of the node list
    EXPECT_EQ(form->ComboBox_UID->count(), 0);
    EXPECT_EQ(rdm().RdmUidList.count, 0u);
    // Clearing zeroes the rows themselves, not just the count; slot 511 was the last one filled.
    EXPECT_EQ(rdm().RdmUidList.rows[511].Uid, 0u);
    List({0x7});
    // Numbering starts again at 1 after the clear.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("1 UID:0x000000000007 Addr:001 Ch:000 Uni:1")});
}

TEST_F(Discovery, AMalformedTableChangesNothingAndSaysWhy) {
    List({0xA1});
    // Rounds start at zero, so any table that was wrongly taken would show up as a started sweep.
    form->rdm().sweeps.DeviceInfoSweep.rounds = 0;
    Bytes d = TodData(1, 1, {0x111111111111, 0x222222222222});
    // Byte 27 is UidCount, which now claims more UIDs than the datagram holds.
    d[27] = 9;    // claims nine
    d.pop_back(); // and the second one is cut
    Receive(d);
    // This datagram is well formed, but the log expected below shows its only UID is refused.
    Receive(TodData(1, 1, {0x7FF0FFFFFFFF}));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("1 UID:0x0000000000A1 Addr:001 Ch:000 Uni:1")});
    EXPECT_EQ(form->rdm().sweeps.DeviceInfoSweep.rounds, 0) << "no sweep for a table not taken";
    // Each rejected datagram leaves exactly one line naming its reason.
    EXPECT_EQ(Log().mid(Log().size() - 2),
              (QStringList{QStringLiteral("Ignored datagram from 192.168.1.20: ArtTodData "
                                          "UidCount reaches past the datagram"),
                           QStringLiteral("Ignored datagram from 192.168.1.20: ArtTodData lists "
                                          "a zero or broadcast UID")}));
}

TEST_F(Discovery, OpeningThePatchViewSortsByAddressAndRenumbers) {
    List({0xA1, 0xA2, 0xA3});
    const std::uint16_t starts[] = {99, 0, 49};
    for (int i = 0; i < 3; ++i) {
        // Setting StartAddress directly does not refresh the entry text, so UpdateUidLabel is
        // called for each row.
        rdm().RdmUidList.rows[i].StartAddress = starts[i];
        rdm().UpdateUidLabel(i);
    }
    form->ComboBox_UID->setCurrentIndex(0); // A1
    QTest::mouseClick(form->ImageB, Qt::LeftButton);
    // Start addresses 0, 49 and 99 sort to A2, A3, A1, and each is shown plus one as 001, 050 and
    // 100. Positions are renumbered from 1.
    EXPECT_EQ(Entries(), (QStringList{
                             QStringLiteral("1 UID:0x0000000000A2 Addr:001 Ch:000 Uni:1"),
                             QStringLiteral("2 UID:0x0000000000A3 Addr:050 Ch:000 Uni:1"),
                             QStringLiteral("3 UID:0x0000000000A1 Addr:100 Ch:000 Uni:1"),
                         }));
    // A1 moved from position 0 to position 2, and the selection moved with it.
    EXPECT_EQ(form->ComboBox_UID->currentIndex(), 2) << "the selection follows A1";
}

} // namespace
} // namespace rdmtest
