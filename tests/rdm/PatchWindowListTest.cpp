// Save List, Load List (refused files change nothing), Write and Cancel Identify of the patch
// window, against the far end of the loopback wire.

#include "PatchWindowFixture.h"
#include "common/FileSizeLimit.h"
#include "rdm/PatchListFile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace rdmtest {
namespace {

using PatchList = PatchWindow;

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate makes the file hold exactly these bytes even if an earlier case wrote a longer one.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST_F(PatchList, SaveThenLoadRestoresTheRowsAndRelabelsTheList) {
    // Port addresses 0x0102 and 0x7FFF make the two loaded rows easy to tell apart.
    Open({{0x12AB000000C5, 0, 4, 0x0102}, {0x12AB000000C6, 300, 16, 0x7FFF}});
    nextFile = dir.filePath(QStringLiteral("two.NOVAGATE"));
    // Save List asks chooseFile with true and writes a 4-byte row count followed by 14 bytes per
    // row: 4 + 2 * 14 = 32 bytes.
    QTest::mouseClick(form2->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_EQ(ReadFile(nextFile).size(), 4 + 2 * 14);

    // Table and list are emptied first, so everything checked afterwards must come from the file.
    rdm().ClearUidList();
    form2->ListView1->clear();
    QTest::mouseClick(form2->SpeedButton5, Qt::LeftButton);
    // chooseFile receives false for the Load List dialog.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Entries(), (QStringList{"1 UID:0x12AB000000C5", "2 UID:0x12AB000000C6"}));
    EXPECT_EQ(rdm().RdmUidList.count, 2u);
    EXPECT_EQ(ListRow(0), (QStringList{"No.1", "1", "4"}));
    // The list shows addresses 1-based: stored start 300 appears as 301.
    EXPECT_EQ(ListRow(1), (QStringList{"No.2", "301", "16"}));
    EXPECT_EQ(Row(1).Uid, 0x12AB000000C6u);
    EXPECT_EQ(Row(1).PortAddress, 0x7FFF);
    EXPECT_EQ(Row(0).PortAddress, 0x0102);
    EXPECT_EQ(form2->SelectedRow(), -1);
    // After loading, the map is repainted: cell 300, the second row's start, is blue.
    EXPECT_EQ(CellColour(Map(), 300), kBlue);
}

TEST_F(PatchList, EmptyListSavesAFourByteFileHoldingZero) {
    Open({});
    nextFile = dir.filePath(QStringLiteral("empty.NOVAGATE"));
    QTest::mouseClick(form2->SpeedButton4, Qt::LeftButton);
    // With no rows only the count is written, and a count of 0 is four zero bytes.
    EXPECT_EQ(ReadFile(nextFile), QByteArray(4, '\0'));
}

TEST_F(PatchList, CancelledDialogsChangeNothing) {
    Open({{0x12AB000000C5, 0, 4}});
    // An empty name means the dialog was cancelled: both buttons still ask, but neither writes a
    // file nor changes the list.
    nextFile.clear();
    QTest::mouseClick(form2->SpeedButton4, Qt::LeftButton);
    QTest::mouseClick(form2->SpeedButton5, Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(form2->ListView1->topLevelItemCount(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter("NOVAGATE").isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PatchList, RefusedFilesLeaveListDropDownAndTableAsTheyWere) {
    Open({{0x12AB000000C5, 0, 4}, {0x12AB000000C6, 10, 2}});
    const QStringList entriesBefore = Entries();
    // Builds a little-endian row count: byte i holds bits 8i to 8i + 7 of n, so 2 becomes 02 00 00
    // 00.
    auto header = [](std::uint32_t n) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(n >> (8 * i));
        return bytes;
    };
    // A count of 2 needs 4 + 2 * 14 = 32 bytes; cutting to 31 leaves the last row one byte short.
    const QByteArray twoRows = header(2) + QByteArray(28, '\x01');
    struct Case {
        const char* file;
        std::optional<QByteArray> bytes; // nullopt: no such file
        const char* reason;
    } cases[] = {
        {"missing.NOVAGATE", std::nullopt, "could not be opened"},
        {"short.NOVAGATE", QByteArray(3, '\0'), "too few for the row count"},
        {"cut.NOVAGATE", twoRows.left(31), "but holds only 31"},
        {"big.NOVAGATE", header(513) + QByteArray(14 * 513, '\0'), "at most 512"},
    };
    // Each case must give one error naming both the reason and the file, and leave the drop-down
    // entries, both table rows and both list items as they were.
    for (const Case& c : cases) {
        errors.clear();
        nextFile = dir.filePath(QLatin1String(c.file));
        if (c.bytes)
            WriteFile(nextFile, *c.bytes);
        QTest::mouseClick(form2->SpeedButton5, Qt::LeftButton);
        ASSERT_EQ(errors.size(), 1) << c.file;
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.reason))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.file))) << errors[0].toStdString();
        EXPECT_EQ(Entries(), entriesBefore) << c.file;
        EXPECT_EQ(rdm().RdmUidList.count, 2u) << c.file;
        EXPECT_EQ(Row(1).Uid, 0x12AB000000C6u) << c.file;
        EXPECT_EQ(form2->ListView1->topLevelItemCount(), 2) << c.file;
    }
}

TEST_F(PatchList, FailedSaveIsShownAndKeepsTheOldFile) {
    Open({{0x12AB000000C5, 0, 4}});
    nextFile = dir.filePath(QStringLiteral("kept.NOVAGATE"));
    QTest::mouseClick(form2->SpeedButton4, Qt::LeftButton);
    const QByteArray before = ReadFile(nextFile);
    // One row: 4 + 14 = 18 bytes.
    ASSERT_EQ(before.size(), 18);
    // A changed start address makes the second save's content differ, so an unchanged file shows
    // that the old one was kept.
    Row(0).StartAddress = 77;
    {
        const FileSizeLimit full(10); // the disk is full
        // The 10-byte limit is below the 18 bytes needed, so the write fails; the limit ends with
        // the block.
        QTest::mouseClick(form2->SpeedButton4, Qt::LeftButton);
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("could not be saved")));
    EXPECT_EQ(ReadFile(nextFile), before);
}

TEST_F(PatchList, WriteSendsEveryStartAddressThenReopensSorted) {
    Open({{0x12AB000000C5, 0, 4}, {0x12AB000000C6, 10, 2}, {0x12AB000000C7, 20, 1}});
    // Row 0 dragged behind the others.
    form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(0));
    // Pressing cell 1 selects row 0, whose channels 0..3 cover it; dragging to 100 and releasing
    // stores 100 as its start.
    Press(1);
    DragTo(100);
    Release(100);
    Sent();
    QTest::mouseClick(form2->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(form2->SelectedRow(), 0) << "writing leaves the selection where it was";

    std::vector<Request> sets;
    // Only the DMX_START_ADDRESS sets (PID 0x00F0) are kept from what went out.
    for (const Request& r : SentRequests(3))
        if (r.pid == 0x00F0)
            sets.push_back(r);
    ASSERT_EQ(sets.size(), 3u);
    const std::uint64_t uids[] = {0x12AB000000C5, 0x12AB000000C6, 0x12AB000000C7};
    // Stored starts 100, 10 and 20 go out 1-based as two bytes, high then low: 101 is {0, 101}.
    const int addresses[] = {101, 11, 21};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sets[i].commandClass, 0x30);
        EXPECT_EQ(sets[i].destination, uids[i]);
        EXPECT_EQ(sets[i].data, (Bytes{0, static_cast<std::uint8_t>(addresses[i])}));
    }
    // Writing is paced; once the pacer is idle the window reopens with rows sorted by start, so
    // row 0 (now at 100) ends last and the selection is cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rdm().patchPacer.Busy(); }));
    EXPECT_EQ(form2->SelectedRow(), -1);
    EXPECT_EQ(ListRow(0), (QStringList{"No.1", "11", "2"}));
    EXPECT_EQ(ListRow(2), (QStringList{"No.3", "101", "4"}));
}

TEST_F(PatchList, WriteLeavesRespondersWithoutAKnownStartAddressAlone) {
    Open({{0x12AB000000C5, 0, 4}, {0x12AB000000C6, 10, 2}, {0x12AB000000C7, 20, 1}});
    // Row 1 never reported one (a reused row) and row 2 reported none (0xFFFF).
    Row(1).HasStartAddress = false;
    Row(2).HasStartAddress = false;
    Row(2).NoStartAddress = true;
    Sent();
    QTest::mouseClick(form2->SpeedButton6, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rdm().patchPacer.Busy(); }));
    std::vector<Request> sets;
    for (const Request& r : SentRequests())
        if (r.pid == 0x00F0)
            sets.push_back(r);
    // Only row 0, the one with a known start address, gets a write.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].destination, 0x12AB000000C5u);
}

TEST_F(PatchList, CancelIdentifyStopsEveryRowThenSendsTheFrame) {
    Open({{0x12AB000000C5, 0, 4}, {0x12AB000000C6, 10, 2}});
    form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(1));
    // Selecting the row repainted the map, which set the identify sweep to 2 rounds.
    ASSERT_EQ(form->rdm().sweeps.IdentifySweep.rounds, 2);
    Sent();
    QTest::mouseClick(form2->SpeedButton7, Qt::LeftButton);
    // Two IDENTIFY_DEVICE sets with data 0, one per row in list order, then one ArtDmx frame.
    const std::vector<QByteArray> sent = Sent(3);
    ASSERT_EQ(sent.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const Request r = ReadRequest(sent[static_cast<std::size_t>(i)]);
        EXPECT_EQ(r.pid, 0x1000);
        EXPECT_EQ(r.data, Bytes{0});
    }
    EXPECT_EQ(ReadRequest(sent[0]).destination, 0x12AB000000C5u);
    EXPECT_EQ(ReadRequest(sent[1]).destination, 0x12AB000000C6u);
    EXPECT_EQ(sent[2].size(), 530); // ArtDmx
    // Byte 9 is the high byte of the little-endian ArtDmx opcode 0x5000.
    EXPECT_EQ(static_cast<std::uint8_t>(sent[2][9]), 0x50);
    // The sweep that the last paint started does not turn identify back on.
    EXPECT_EQ(form->rdm().sweeps.IdentifySweep.rounds, 0);
}

} // namespace
} // namespace rdmtest
