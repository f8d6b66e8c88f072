// Received ArtDmx fields and the recording file: record layout, check byte, writer failures.

#include "DmxFixture.h"

#include "dmx/ArtDmxIn.h"
#include "dmx/RecordingFile.h"

#include "common/FileSizeLimit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace {

// Builds an OpDmx datagram carrying dataLength data bytes, each set to fill.
std::vector<std::uint8_t> ArtDmx(std::uint8_t sequence, std::uint8_t subUni, std::uint8_t net,
                                 std::size_t dataLength, std::uint8_t fill) {
    return dmxtest::ArtDmxDatagram(0x5000, sequence, subUni, net,
                                   std::vector<std::uint8_t>(dataLength, fill));
}

// The universe is (Net & 0x7F)·256 + SubUni. For example, 44 with Net 0x81 gives 300, and 0xFF
// with Net 0x7F gives 32767.
TEST(ArtDmxIn, HeaderFieldsAndUniverse) {
    const struct {
        std::uint8_t subUni, net;
        std::uint16_t universe;
    } cases[] = {{44, 1, 300}, {44, 0x81, 300}, {0xFF, 0x7F, 32767}, {0, 0, 0}, {0, 0x80, 0}};
    for (const auto& c : cases) {
        const auto header = dmx::ReadArtDmxHeader(ArtDmx(7, c.subUni, c.net, 512, 0));
        EXPECT_EQ(header.opcode, 0x5000);
        EXPECT_EQ(header.sequence, 7);
        EXPECT_EQ(header.universe, c.universe) << int(c.subUni) << "/" << int(c.net);
    }
    // A 13-byte datagram that stops right after the sequence byte.
    const std::vector<std::uint8_t> tiny = {'A', 'r',  't',  '-', 'N', 'e', 't',
                                            0,   0x00, 0x50, 0,   14,  9};
    const auto header = dmx::ReadArtDmxHeader(tiny);
    EXPECT_EQ(header.sequence, 9);
    EXPECT_EQ(header.universe, 0); // SubUni and Net lie beyond the datagram
}

// Channels change only up to the smaller of the declared Length and the data actually present, and
// only when Length lies in 2..512. Anything else is rejected with its reason and leaves every
// level alone.
TEST(ArtDmxIn, OnlyChannelsBothDeclaredAndPresentChange) {
    const auto withLength = [](std::size_t declared, std::size_t present) {
        auto d = ArtDmx(0, 0, 0, present, 200);
        // Bytes 16 and 17 hold Length with the high byte first, written independently of how much
        // data follows.
        d[16] = static_cast<std::uint8_t>(declared >> 8);
        d[17] = static_cast<std::uint8_t>(declared & 0xFF);
        return d;
    };
    // cut keeps only the first bytes of a header-only datagram, so it can end before or inside the
    // Length field.
    const auto cut = [&](std::size_t length) {
        auto d = withLength(512, 0);
        d.resize(length);
        return d;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> datagram;
        std::size_t changed; // channels set to 200; the rest keep 0x55
        const char* problem;
    };
    const Case cases[] = {
        {"full frame", withLength(512, 512), 512, nullptr},
        {"24 channels", withLength(24, 24), 24, nullptr},
        {"odd Length is taken as declared", withLength(3, 3), 3, nullptr},
        {"Length 512 with one data byte", withLength(512, 1), 1, nullptr},
        {"Length 2 followed by 512 bytes", withLength(2, 512), 2, nullptr},
        {"Length 0 followed by 512 bytes", withLength(0, 512), 0, "ArtDmx Length outside 2..512"},
        {"Length 1", withLength(1, 1), 0, "ArtDmx Length outside 2..512"},
        {"Length 600 followed by 512 bytes", withLength(600, 512), 0,
         "ArtDmx Length outside 2..512"},
        {"header and Length, no data", withLength(512, 0), 0, "ArtDmx without data"},
        {"opcode only (10 bytes)", cut(10), 0, "ArtDmx shorter than its header"},
        {"cut inside Length", cut(17), 0, "ArtDmx shorter than its header"},
    };
    for (const Case& c : cases) {
        const dmx::ArtDmxData data = dmx::CheckArtDmxData(c.datagram);
        EXPECT_STREQ(data.problem, c.problem) << c.what;
        dmx::DmxFrame levels;
        levels.fill(0x55); // what an earlier packet left
        if (!data.problem)
            dmx::ApplyArtDmxLevels(c.datagram, data.channels, levels);
        for (std::size_t i = 0; i < levels.size(); ++i)
            ASSERT_EQ(levels[i], i < c.changed ? 200 : 0x55) << c.what << ", channel " << i + 1;
    }
}

// The check byte is 0x1E plus the sum of all levels, mod 256. Channel 1 at 1 gives 0x1F. 512
// levels of 255 sum to 130560 = 510·256, which leaves 0x1E.
TEST(RecordingFile, CheckByte) {
    dmx::DmxFrame zero{}, one{}, full{};
    one[0] = 1;
    full.fill(255);
    EXPECT_EQ(dmx::RecordingCheckByte(zero), 0x1E);
    EXPECT_EQ(dmx::RecordingCheckByte(one), 0x1F);
    EXPECT_EQ(dmx::RecordingCheckByte(full), 0x1E);
}

TEST(RecordingFile, RecordLayout) {
    dmx::DmxFrame levels{};
    levels[0] = 1;
    levels[511] = 0x42;
    std::array<std::uint8_t, dmx::kRecordingRecordSize> record{};
    // Writes sequence 0xFE and universe 32767 into one record.
    dmx::WriteRecordingRecord(record, 0xFE, 32767, levels);
    const std::pair<std::size_t, std::uint8_t> bytes[] = {
        {0, 0xFE},                     // sequence
        {1, (0x1E + 1 + 0x42) & 0xFF}, // check byte
        {2, 0x7F},                     // universe, high byte first
        {3, 0xFF},
        {4, 0x02}, // data length 512
        {5, 0x00},
        {6, 0x01},   // channel 1
        {517, 0x42}, // channel 512
    };
    for (const auto& [offset, value] : bytes)
        EXPECT_EQ(record[offset], value) << "offset " << offset;
}

// Reads the whole file as bytes. A missing file gives an empty vector.
std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The records are on the disk as they come, beside the previous recording, which stays whole
// until the new one ends and takes its place.
TEST(RecordingWriter, EachRecordIsOnDiskWhenAppendedAndThePreviousFileStaysUntilTheEnd) {
    QTemporaryDir dir;
    const std::filesystem::path folder(dir.path().toStdString());
    const std::filesystem::path path = folder / "fernwave.dmx";
    std::ofstream(path) << "an older recording";
    const auto others = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path() != path)
                found.push_back(entry.path());
        return found;
    };
    dmx::RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, &error)) << error;
    std::array<std::uint8_t, dmx::kRecordingRecordSize> record{};
    record[0] = 1;
    ASSERT_TRUE(writer.Append(record, &error));
    // After one append the older recording at the path is still whole.
    EXPECT_EQ(ReadAll(path), std::vector<char>(std::begin("an older recording"),
                                               std::end("an older recording") - 1));
    // The new records go to exactly one other file in the folder. That file already holds a full
    // record, so each Append reaches the system at once.
    ASSERT_EQ(others().size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(others()[0]), dmx::kRecordingRecordSize)
        << "handed to the system, not buffered";
    record[0] = 2;
    ASSERT_TRUE(writer.Append(record, &error));
    // Close returns an empty message on success. By then the new file has taken the path's place.
    EXPECT_EQ(writer.Close(), "");
    const auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 2 * dmx::kRecordingRecordSize);
    EXPECT_EQ(bytes[dmx::kRecordingRecordSize], 2);
    EXPECT_TRUE(others().empty()) << "no temporary file left";
}

// Open fails when the folder does not exist, reports why, and leaves the writer closed.
TEST(RecordingWriter, CreateFailureIsReported) {
    QTemporaryDir dir;
    dmx::RecordingWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open(
        std::filesystem::path(dir.path().toStdString()) / "missing" / "fernwave.dmx", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(writer.IsOpen());
}

// The file size limit makes the write fail part way through a record, as a full disk would.
TEST(RecordingWriter, FailedWriteKeepsWholeRecordsAndCloses) {
    QTemporaryDir dir;
    const std::filesystem::path path =
        std::filesystem::path(dir.path().toStdString()) / "fernwave.dmx";
    dmx::RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, &error));
    std::array<std::uint8_t, dmx::kRecordingRecordSize> record{};
    {
        // The limit is 2·518 + 100 = 1136 bytes, so the third record, which would reach 1554,
        // fails partway.
        FileSizeLimit limit(2 * dmx::kRecordingRecordSize + 100);
        EXPECT_TRUE(writer.Append(record, &error));
        EXPECT_TRUE(writer.Append(record, &error));
        EXPECT_FALSE(writer.Append(record, &error));
    }
    EXPECT_FALSE(error.empty());
    // A failed Append closes the writer and counts only the two whole records.
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.RecordCount(), 2u);
    // The path holds the two whole records without the partial third, and the directory has no
    // other entry.
    EXPECT_EQ(std::filesystem::file_size(path), 2 * dmx::kRecordingRecordSize);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1)
        << "no temporary file left";
}

} // namespace
