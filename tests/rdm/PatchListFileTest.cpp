// The patch list file: its bytes, the round trip, the files a load refuses, and a save that
// never leaves a half-written file.

#include "rdm/PatchListFile.h"
#include "common/FileSizeLimit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using patch::PatchRow;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so each case in a loop replaces the previous file's bytes completely.
void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The four-byte row count, least significant byte first: 2 becomes 02 00 00 00.
std::vector<std::uint8_t> Header(std::uint32_t n) {
    return {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
}

class PatchListFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Every file is placed in the fixture's temporary folder, which is removed together with the
    // fixture.
    fs::path Path(const char* name) const { return fs::path(dir.path().toStdString()) / name; }
};

// After the count, each row takes 14 bytes. These are an 8-byte UID whose top two bytes are zero,
// then the start address, footprint and port-address as 2-byte little-endian values, so 0x0102 is
// stored as 02 01.
TEST_F(PatchListFileTest, RowsAreLittleEndianAtTheirOffsets) {
    const PatchRow rows[] = {{0x12AB000000C5, 0x0102, 0x0304, 0x7F05},
                             {0x0000FFFFFFFFFFFF, 511, 0, 0}};
    const std::vector<std::uint8_t> bytes = patch::EncodePatchList(rows);
    const std::vector<std::uint8_t> expected = {
        0x02, 0x00, 0x00, 0x00,                         // n
        0xC5, 0x00, 0x00, 0x00, 0xAB, 0x12, 0x00, 0x00, // row 0 UID
        0x02, 0x01,                                     // start address
        0x04, 0x03,                                     // footprint
        0x05, 0x7F,                                     // port-address
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, // row 1 UID
        0xFF, 0x01, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(bytes, expected);
    const patch::PatchList parsed = patch::ParsePatchList(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.rows, std::vector<PatchRow>(std::begin(rows), std::end(rows)));
}

// 512 rows, the most a list holds, give 4 + 14 * 512 = 7172 bytes. A successful save leaves no
// .tmp file beside the target.
TEST_F(PatchListFileTest, SaveAndLoadRoundTrip) {
    std::vector<PatchRow> rows;
    for (std::uint16_t i = 0; i < 512; ++i)
        rows.push_back({0x8888'0000'0000ull + i, std::uint16_t(i), std::uint16_t(i % 7),
                        std::uint16_t(32767 - i)});
    const fs::path path = Path("full.NOVAGATE");
    ASSERT_EQ(patch::SavePatchListFile(path, rows), "");
    EXPECT_EQ(fs::file_size(path), 4u + 14u * 512u);
    const patch::PatchList loaded = patch::LoadPatchListFile(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.rows, rows);
    EXPECT_FALSE(fs::exists(Path("full.NOVAGATE.tmp")));
}

// An empty list still writes its count, so the file is four zero bytes and loads as a valid list
// with no rows.
TEST_F(PatchListFileTest, EmptyListIsAFourByteFileHoldingZero) {
    const fs::path path = Path("empty.NOVAGATE");
    ASSERT_EQ(patch::SavePatchListFile(path, {}), "");
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    const patch::PatchList loaded = patch::LoadPatchListFile(path);
    EXPECT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded.rows.empty());
}

TEST_F(PatchListFileTest, BadFilesAreRefusedWithTheReason) {
    // Builds a count header followed by rowBytes filler bytes of 0x11.
    auto withRows = [](std::uint32_t n, std::size_t rowBytes) {
        std::vector<std::uint8_t> bytes = Header(n);
        bytes.resize(bytes.size() + rowBytes, 0x11);
        return bytes;
    };
    // With two rows, row 0's UID is bytes 4..11 and row 1's UID is bytes 18..25. Byte 24 is the
    // seventh UID byte, so 0x01 there sets bit 48. Zeroing row 0's UID keeps the error on row 1,
    // which is reported as row 2.
    std::vector<std::uint8_t> wideUid = withRows(2, 28);
    std::fill(wideUid.begin() + 18, wideUid.begin() + 26, 0); // row 1's UID...
    wideUid[18 + 6] = 0x01;                                   // ...with bit 48 set
    std::fill(wideUid.begin() + 4, wideUid.begin() + 12, 0);
    // Sizes in the reasons follow 4 + 14 * n: two rows need 32 bytes and one row needs 18. A count
    // above 512 is reported with the count reason even when the size is also too small.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"nothing", {}, "holds 0 bytes, too few for the row count"},
        {"three bytes", {1, 0, 0}, "holds 3 bytes, too few for the row count"},
        {"one byte short", withRows(2, 27), "2 rows, which take 32 bytes, but holds only 31"},
        {"no rows", withRows(1, 0), "1 rows, which take 18 bytes, but holds only 4"},
        {"513 rows", withRows(513, 14 * 513), "513 rows; the list holds at most 512"},
        {"huge count", withRows(0xFFFFFFFF, 14), "4294967295 rows; the list holds at most 512"},
        {"wide UID", wideUid, "row 2 has a UID wider than 48 bits"},
    };
    // All cases share one path, and every refused load returns no rows and names the file, in
    // quotes, in its error.
    for (const Case& c : cases) {
        const fs::path path = Path("bad.NOVAGATE");
        WriteAll(path, c.bytes);
        const patch::PatchList loaded = patch::LoadPatchListFile(path);
        EXPECT_FALSE(loaded.ok()) << c.name;
        EXPECT_TRUE(loaded.rows.empty()) << c.name;
        EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << c.name << ": " << loaded.error;
        EXPECT_NE(loaded.error.find("\"bad.NOVAGATE\""), std::string::npos) << loaded.error;
    }
}

// Only the rows the count announces are read, and the bytes after them are ignored.
TEST_F(PatchListFileTest, TrailingBytesAfterTheRowsAreIgnored) {
    std::vector<std::uint8_t> bytes = patch::EncodePatchList(std::vector<PatchRow>{{5, 6, 7, 8}});
    bytes.insert(bytes.end(), 100, 0xEE);
    const patch::PatchList parsed = patch::ParsePatchList(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.rows, (std::vector<PatchRow>{{5, 6, 7, 8}}));
}

// A missing path and a folder give different reasons.
TEST_F(PatchListFileTest, FilesThatCannotBeOpenedAreRefused) {
    EXPECT_NE(patch::LoadPatchListFile(Path("missing.NOVAGATE")).error.find("could not be opened"),
              std::string::npos);
    fs::create_directory(Path("folder.NOVAGATE"));
    EXPECT_NE(patch::LoadPatchListFile(Path("folder.NOVAGATE")).error.find("is a folder"),
              std::string::npos);
}

TEST_F(PatchListFileTest, FailedSaveLeavesTheOldFileWhole) {
    const fs::path path = Path("kept.NOVAGATE");
    const std::vector<PatchRow> old = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    ASSERT_EQ(patch::SavePatchListFile(path, old), "");
    const std::vector<std::uint8_t> before = ReadAll(path);

    // The user's own file of the name saves once used for their temporary file survives,
    // and a save that cannot be written whole leaves the old file.
    std::ofstream(Path("keep.NOVAGATE.tmp")) << "mine";
    std::string error;
    {
        // The limit lasts only inside this block, so only this save runs under it and is expected
        // to fail.
        const FileSizeLimit full(10);
        error = patch::SavePatchListFile(path, old);
    }
    // The error quotes the target's file name.
    EXPECT_NE(error.find("\"kept.NOVAGATE\" could not be saved"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(path), before);
    // Saving beside the user's keep.NOVAGATE.tmp still succeeds and leaves that file's text as it
    // was.
    EXPECT_EQ(patch::SavePatchListFile(Path("keep.NOVAGATE"), old), "");
    std::ifstream mine(Path("keep.NOVAGATE.tmp"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");

    // A folder that does not exist.
    EXPECT_NE(patch::SavePatchListFile(Path("no/such/folder.NOVAGATE"), old), "");

    // A shorter list replaces a longer file completely.
    fs::remove(Path("kept.NOVAGATE.tmp"));
    // One row gives 4 + 14 = 18 bytes, so nothing of the earlier 32-byte file remains.
    ASSERT_EQ(patch::SavePatchListFile(path, std::vector<PatchRow>{{9, 9, 9, 9}}), "");
    EXPECT_EQ(ReadAll(path).size(), 18u);
}

} // namespace
