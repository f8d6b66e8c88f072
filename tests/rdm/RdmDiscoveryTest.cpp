// Discovery on the RDM page: the discovery button, ArtTodData merging and the entries.

#include "RdmWindowFixture.h"

#include "app/NumericBox.h"
#include "app/RdmSweeps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace rdmtest {
namespace {

using Discovery = RdmWindow;

TEST_F(Discovery, FindSendsOneTodControlPerPortUniverse) {
    for (QLineEdit* box : form->Edit_Universe)
        box->setText(QString());
    form->Edit_Universe[0]->setText(QStringLiteral("300"));
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);

    const std::vector<QByteArray> sent = Sent(4);
    ASSERT_EQ(sent.size(), 4u);
    for (std::size_t p = 0; p < 4; ++p) {
        const std::uint16_t expected =
            static_cast<std::uint16_t>(*numericbox::ReadNumber(form->Edit_Universe[p]->text()));
        const QByteArray& d = sent[p];
        ASSERT_EQ(d.size(), 24);
        EXPECT_EQ(d.left(12), QByteArray("Art-Net\0\0\x82\0\x0e", 12));
        EXPECT_EQ(static_cast<std::uint8_t>(d[21]), expected >> 8) << p;
        EXPECT_EQ(static_cast<std::uint8_t>(d[22]), 0);
        EXPECT_EQ(static_cast<std::uint8_t>(d[23]), expected & 0xFF) << p;
    }
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][21]), 1);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][23]), 44);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("Search for device Discover...")});
}

TEST_F(Discovery, TodDataAddsNewUidsWithTheirLabelsAndLogs) {
    Receive(TodData(1, 1, {0x12AB000000C5, 0x00FF00000007, 0x12AB000000C5}),
            QStringLiteral("192.168.1.20"));
    EXPECT_EQ(Entries(), (QStringList{
                             QStringLiteral("1 UID:0x12AB000000C5 Addr:001 Ch:000 Uni:1"),
                             QStringLiteral("2 UID:0x00FF00000007 Addr:001 Ch:000 Uni:1"),
                         }));
    EXPECT_EQ(rdm().RdmUidList.count, 2u);
    EXPECT_EQ(Log().last(), QStringLiteral("Receive from IP192.168.1.20 Universe:1 OpTodData:3"));

    // The same UID on another port-address keeps its row and first port-address.
    Receive(TodData(1, 0x0105, {0x00FF00000007, 0x0ABC00000001}), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(rdm().RdmUidList.count, 3u);
    EXPECT_EQ(rdm().RdmUidList.rows[1].PortAddress, 1);
    EXPECT_EQ(rdm().RdmUidList.rows[2].PortAddress, 0x0105);
    EXPECT_EQ(Entries().last(), QStringLiteral("3 UID:0x0ABC00000001 Addr:001 Ch:000 Uni:261"));
    EXPECT_EQ(Log().last(), QStringLiteral("Receive from IP10.0.0.9 Universe:261 OpTodData:2"));
}

TEST_F(Discovery, SweepRoundsAndPortFilter) {
    struct Case {
        std::uint8_t port;
        std::uint8_t commandResponse;
        std::int32_t rounds;
        bool added;
    } cases[] = {
        {1, 0x00, 2, true},
        {2, 0xFF, 0, false}, // another port and not a full table: stops the sweep, adds nothing
        {2, 0x00, 2, false},
        {1, 0xFF, 0, true},
    };
    std::uint64_t uid = 0x100000000001;
    for (const Case& c : cases) {
        form->sweeps.DeviceInfoSweep.rounds = 7;
        const std::size_t before = rdm().RdmUidList.count;
        const int logLines = Log().size();
        Receive(TodData(c.port, 1, {uid++}, c.commandResponse));
        EXPECT_EQ(form->sweeps.DeviceInfoSweep.rounds, c.rounds);
        EXPECT_EQ(rdm().RdmUidList.count, before + (c.added ? 1 : 0));
        EXPECT_EQ(Log().size(), logLines + (c.added ? 1 : 0)) << "a filtered packet logs nothing";
    }

    form->ComboBox_Port->setCurrentIndex(3); // "D"
    Receive(TodData(4, 1, {0x200000000001}));
    EXPECT_EQ(rdm().RdmUidList.rows[rdm().RdmUidList.count - 1].Uid, 0x200000000001u);
}

TEST_F(Discovery, ANewTableLeavesTheSelectionOnItsResponder) {
    List({0xA1, 0xA2, 0xA3});
    EXPECT_EQ(form->ComboBox_UID->currentIndex(), 0) << "an empty list selects its first entry";
    form->ComboBox_UID->setCurrentIndex(2);
    List({0xA1, 0xB1}); // B1 is new
    EXPECT_EQ(form->ComboBox_UID->currentIndex(), 2);
    EXPECT_EQ(rdm().RdmUidList.rows[rdm().SelectedRow()].Uid, 0xA3u);
    EXPECT_TRUE(Sent().empty()) << "a new table reads nothing";
}

TEST_F(Discovery, FullListTakesNoMoreAndSaysSoOnce) {
    std::uint64_t uid = 0x010000000000;
    for (int packet = 0; packet < 3; ++packet) { // 3 x 200 UIDs
        std::vector<std::uint64_t> uids;
        for (int i = 0; i < 200; ++i)
            uids.push_back(uid++);
        List(uids);
    }
    EXPECT_EQ(rdm().RdmUidList.count, 512u);
    EXPECT_EQ(form->ComboBox_UID->count(), 512);
    EXPECT_EQ(Log().filter(QStringLiteral("list full")).size(), 1);
    EXPECT_EQ(Log().filter(QStringLiteral("OpTodData:200")).size(), 3);

    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton); // "清除" of the node list
    EXPECT_EQ(form->ComboBox_UID->count(), 0);
    EXPECT_EQ(rdm().RdmUidList.count, 0u);
    EXPECT_EQ(rdm().RdmUidList.rows[511].Uid, 0u);
    List({0x7});
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("1 UID:0x000000000007 Addr:001 Ch:000 Uni:1")});
}

TEST_F(Discovery, TruncatedTodDataTakesOnlyCompleteUids) {
    Bytes d = TodData(1, 1, {0x111111111111, 0x222222222222});
    d[27] = 9;    // claims nine
    d.pop_back(); // and the second one is cut
    Receive(d);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("1 UID:0x111111111111 Addr:001 Ch:000 Uni:1")});
}

TEST_F(Discovery, OpeningThePatchViewSortsByAddressAndRenumbers) {
    List({0xA1, 0xA2, 0xA3});
    const std::uint16_t starts[] = {99, 0, 49};
    for (int i = 0; i < 3; ++i) {
        rdm().RdmUidList.rows[i].StartAddress = starts[i];
        rdm().UpdateUidLabel(i);
    }
    form->ComboBox_UID->setCurrentIndex(0); // A1
    QTest::mouseClick(form->ImageB, Qt::LeftButton);
    EXPECT_EQ(Entries(), (QStringList{
                             QStringLiteral("1 UID:0x0000000000A2 Addr:001 Ch:000 Uni:1"),
                             QStringLiteral("2 UID:0x0000000000A3 Addr:050 Ch:000 Uni:1"),
                             QStringLiteral("3 UID:0x0000000000A1 Addr:100 Ch:000 Uni:1"),
                         }));
    EXPECT_EQ(form->ComboBox_UID->currentIndex(), 2) << "the selection follows A1";
}

} // namespace
} // namespace rdmtest
