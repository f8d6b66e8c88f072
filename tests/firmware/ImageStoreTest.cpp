// The image store: scrambling, the CRC, the loaders by file kind, the HEX reader and saving.

#include "firmware/FirmwareImage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace firmware;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Deterministic for a given seed; each byte is the low 8 bits of one generator output.
Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Works on a copy, so the caller's bytes are left as they were.
Bytes Scrambled(Bytes b) {
    ImageScramble(b);
    return b;
}

// Least significant byte first: 0xA62F1C36 becomes 36 1C 2F A6.
Bytes LittleEndian(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// Copies n bytes of a slot starting at `from`; from + n must stay within the slot's data.
Bytes SlotBytes(const FirmwareImage& image, int slot, std::size_t from, std::size_t n) {
    const auto data = image[slot].data.subspan(from, n);
    return {data.begin(), data.end()};
}

// A temporary folder that is deleted with the object. `Write` and `WriteText` return the path they
// wrote.
struct Folder {
    QTemporaryDir dir;
    std::filesystem::path Path(const std::string& name) const {
        return std::filesystem::path(dir.path().toStdString()) / name;
    }
    std::filesystem::path Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    std::filesystem::path WriteText(const std::string& name, const std::string& text) const {
        return Write(name, Bytes(text.begin(), text.end()));
    }
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    static Bytes Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Two sinks that keep each call's text as one string, so tests can check both the count and the
// order of lines.
struct Logs {
    std::vector<std::string> log, memo;
    LogLines Log() {
        return [this](std::string_view s) { log.emplace_back(s); };
    }
    LogLines Memo() {
        return [this](std::string_view s) { memo.emplace_back(s); };
    }
};

} // namespace

// --- scramble and CRC ---------------------------------------------------------------------

TEST(ImageScramble, KeyStreamAndInverse) {
    Bytes zeros(6, 0);
    // Scrambling zeros exposes the key stream itself.
    ImageScramble(zeros);
    EXPECT_EQ(zeros, (Bytes{0xB3, 0x82, 0x45, 0xBB, 0xF6, 0xDF})); // k(n+1) = k*k + k/2

    // 4099 bytes is not a multiple of 4, so the check also covers a tail. Scrambling twice must
    // restore the input.
    const Bytes original = RandomBytes(4099, 1);
    Bytes b = original;
    ImageScramble(b);
    EXPECT_NE(b, original);
    ImageScramble(b);
    EXPECT_EQ(b, original);
}

TEST(ImageCrc32, KnownValuesStoredLeastSignificantByteFirst) {
    FirmwareImage image;
    auto& slot = image[kNetworkSlot];
    const Bytes abcd{'a', 'b', 'c', 'd'};
    std::copy(abcd.begin(), abcd.end(), slot.data.begin());
    slot.length = 4;
    // The CRC of "abcd" is 0xA62F1C36. The call also stores it in the slot and writes it right
    // after the image, low byte first.
    EXPECT_EQ(ImageCrc32(image, kNetworkSlot), 0xA62F1C36u);
    EXPECT_EQ(slot.crc, 0xA62F1C36u);
    EXPECT_EQ(SlotBytes(image, kNetworkSlot, 4, 4), (Bytes{0x36, 0x1C, 0x2F, 0xA6}));

    // With length 0 the CRC is 0xFFFFFFFF and is written at offset 0.
    slot.length = 0;
    EXPECT_EQ(ImageCrc32(image, kNetworkSlot), 0xFFFFFFFFu);
    EXPECT_EQ(SlotBytes(image, kNetworkSlot, 0, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ImageCrc32, TableDrivenEqualsTheBitwiseDefinition) {
    EXPECT_EQ(Crc32WordsBitwise(Bytes{'a', 'b', 'c', 'd'}), 0xA62F1C36u);
    // Sizes range from empty through a single word to more than 64 KiB, all multiples of 4. The
    // seed varies with the size.
    for (std::size_t n : {0u, 4u, 8u, 252u, 4096u, 65540u}) {
        const Bytes b = RandomBytes(n, static_cast<unsigned>(n));
        EXPECT_EQ(Crc32Words(b), Crc32WordsBitwise(b)) << n;
    }
}

// --- serial side ----------------------------------------------------------------------------

TEST(LoadSerialImage, PlainBinaryIsPaddedScrambledWithTheCrcOfThePlainImage) {
    Folder f;
    const Bytes file = RandomBytes(1001, 2);
    FirmwareImage image;
    Logs logs;
    LoadSerialImage(f.Write("image.bin", file), image, logs.Log());

    // The last byte reaches the node: 0xFF up to a whole word, and the CRC covers it.
    Bytes plain = file;
    // 1001 bytes get 3 bytes of 0xFF, making 1004. The CRC is taken over the padded bytes before
    // scrambling and placed after them.
    plain.insert(plain.end(), 3, 0xFF);
    EXPECT_EQ(image[kSerialSlot].length, 1004);
    EXPECT_EQ(SlotBytes(image, kSerialSlot, 0, 1004), Scrambled(plain));
    EXPECT_EQ(SlotBytes(image, kSerialSlot, 1004, 4), LittleEndian(Crc32WordsBitwise(plain)));
    EXPECT_EQ(logs.log, (std::vector<std::string>{
                            "1 : Size: 1001 bytes\n",
                            "Image padded with 3 bytes of 0xFF to 1004 bytes (a multiple of 4); "
                            "the CRC covers the padded image"}));
}

TEST(LoadSerialImage, WdFileKeepsItsBytesAndSavesBackIdentical) {
    Folder f;
    const Bytes plain = RandomBytes(2048, 3);
    // A ".wd" file already holds scrambled bytes. It goes into the slot unchanged, and its CRC is
    // that of the unscrambled image.
    const Bytes wd = Scrambled(plain);
    FirmwareImage image;
    Logs logs;
    LoadSerialImage(f.Write("fw.wd", wd), image, logs.Log());

    EXPECT_EQ(logs.log,
              (std::vector<std::string>{"FERNWAVE格式文件.wd", "1 : Size: 2048 bytes\n"}));
    EXPECT_EQ(SlotBytes(image, kSerialSlot, 0, 2048), wd);
    EXPECT_EQ(SlotBytes(image, kSerialSlot, 2048, 4), LittleEndian(Crc32WordsBitwise(plain)));

    const auto saved = f.Path("saved.wd");
    // An empty string means the save succeeded.
    ASSERT_EQ(SaveImageFile(saved, SlotBytes(image, kSerialSlot, 0, 2048)), "");
    EXPECT_EQ(Folder::Read(saved), wd);
}

TEST(LoadSerialImage, OnlyLowerCaseWdIsScrambled) {
    Folder f;
    const Bytes file = RandomBytes(64, 4);
    // Only the exact lower-case ".wd" marks a file as already scrambled. These three are treated
    // as plain and scrambled on load. At 64 bytes no padding is needed, so the size line is the
    // only log line.
    for (const char* name : {"upper.WD", "other.bin", "noext"}) {
        FirmwareImage image;
        Logs logs;
        LoadSerialImage(f.Write(name, file), image, logs.Log());
        EXPECT_EQ(SlotBytes(image, kSerialSlot, 0, 64), Scrambled(file)) << name;
        EXPECT_EQ(SlotBytes(image, kSerialSlot, 64, 4), LittleEndian(Crc32WordsBitwise(file)))
            << name;
        EXPECT_EQ(logs.log.size(), 1u) << name; // the size line only
    }
}

TEST(LoadSerialImage, UnreadableOrTooLargeFileEmptiesTheSlot) {
    Folder f;
    FirmwareImage image;
    Logs logs;
    const Bytes first = RandomBytes(100, 5);
    // A good load first, so the checks below show that later failures clear it.
    LoadSerialImage(f.Write("first.bin", first), image, logs.Log());

    LoadSerialImage(f.Path("missing.bin"), image, logs.Log());
    EXPECT_EQ(logs.log.back(), "Fail to Open File!!!");

    const auto big = f.Write("big.bin", {1, 2, 3});
    // One byte over the limit. Resizing extends the file without writing its contents.
    std::filesystem::resize_file(big, kMaxImageLength + 1); // sparse: no disk used
    LoadSerialImage(big, image, logs.Log());
    EXPECT_EQ(logs.log.back(), TooLargeLine(kMaxImageLength + 1));

    // The image loaded before is not the file chosen last: nothing is left to send.
    EXPECT_EQ(image[kSerialSlot].length, 0);
    EXPECT_EQ(image[kSerialSlot].file, "");
}

// --- network side ---------------------------------------------------------------------------

TEST(NetworkKindOf, ExactExtensionTexts) {
    // Extensions are compared as exact strings: ".hex" and ".HEX" count as HEX, while ".Hex" falls
    // back to binary, as do "", ".bin" and ".wd".
    const std::pair<const char*, NetworkFileKind> cases[] = {
        {".hex", NetworkFileKind::Hex},    {".HEX", NetworkFileKind::Hex},
        {".Hex", NetworkFileKind::Binary}, {".iap", NetworkFileKind::Iap},
        {".IAP", NetworkFileKind::Iap},    {".bin", NetworkFileKind::Binary},
        {"", NetworkFileKind::Binary},     {".wd", NetworkFileKind::Binary},
    };
    for (const auto& [extension, kind] : cases)
        EXPECT_EQ(NetworkKindOf(extension), kind) << extension;
    EXPECT_TRUE(IsScrambledSerialExtension(".wd"));
    EXPECT_FALSE(IsScrambledSerialExtension(".WD"));
}

TEST(LoadNetworkImage, BinaryAndIapAreLoadedAsTheyAre) {
    Folder f;
    const Bytes file = RandomBytes(1001, 6);
    for (const auto& [name, kindLine] :
         {std::pair{"a.bin", "bin格式文件.bin"}, std::pair{"a.IAP", "iap格式文件.IAP"}}) {
        FirmwareImage image;
        Logs logs;
        // The kind line goes to the log and the size line to the memo. The log ends with two
        // lines.
        LoadNetworkImage(f.Write(name, file), image, logs.Log(), logs.Memo());
        EXPECT_EQ(logs.log.size(), 2u);
        EXPECT_EQ(logs.log[0], kindLine);
        EXPECT_EQ(logs.memo, (std::vector<std::string>{"1 : Size: 1001 bytes\n"}));
        EXPECT_EQ(image[kNetworkSlot].length, 1004);
        Bytes padded = file; // never scrambled
        padded.insert(padded.end(), 3, 0xFF);
        EXPECT_EQ(SlotBytes(image, kNetworkSlot, 0, 1004), padded);
        // The CRC is computed here before the bytes after the padded image are compared with it.
        ImageCrc32(image, kNetworkSlot);
        EXPECT_EQ(SlotBytes(image, kNetworkSlot, 1004, 4), LittleEndian(Crc32WordsBitwise(padded)));
    }
}

TEST(LoadNetworkImage, FailuresGoToTheMemoAndEmptyTheSlot) {
    Folder f;
    FirmwareImage image;
    Logs logs;
    const Bytes first = RandomBytes(64, 7);
    LoadNetworkImage(f.Write("first.bin", first), image, logs.Log(), logs.Memo());

    LoadNetworkImage(f.Path("missing.bin"), image, logs.Log(), logs.Memo());
    EXPECT_EQ(logs.memo.back(), "Fail to Open File!!!");
    LoadNetworkImage(f.Path("missing.hex"), image, logs.Log(), logs.Memo());
    EXPECT_EQ(logs.memo.back(), "Fail to Open File!!!");
    const auto big = f.Write("big.IAP", {1});
    std::filesystem::resize_file(big, kMaxImageLength + 4);
    LoadNetworkImage(big, image, logs.Log(), logs.Memo());
    EXPECT_EQ(logs.memo.back(), TooLargeLine(kMaxImageLength + 4));
    // The byte sum 01+00+00+00+41 is 0x42, and BF + 42 is not 0x100. The message gives the stated
    // checksum, then the sum.
    LoadNetworkImage(f.WriteText("bad.hex", ":0100000041BF\n"), image, logs.Log(), logs.Memo());
    EXPECT_EQ(logs.memo.back(), "文件校验错误BF42");
    EXPECT_EQ(image[kNetworkSlot].length, 0);

    // Each failure on its own empties a loaded slot.
    for (const auto& bad : {f.Path("missing.bin"), big}) {
        LoadNetworkImage(f.Write("again.bin", first), image, logs.Log(), logs.Memo());
        ASSERT_EQ(image[kNetworkSlot].length, 64);
        LoadNetworkImage(bad, image, logs.Log(), logs.Memo());
        EXPECT_EQ(image[kNetworkSlot].length, 0) << bad;
    }
}

// --- HEX ------------------------------------------------------------------------------------

namespace {

// One record with its checksum, upper-case.
std::string Rec(std::uint16_t address, std::uint8_t type, const Bytes& data) {
    // Builds one record: count, address high then low, type, data, and a checksum that makes the
    // byte total 0 mod 256. All bytes are written as upper-case hex after the colon.
    Bytes r{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address), type};
    r.insert(r.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (auto b : r)
        sum += b;
    r.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    std::string s = ":";
    char hex[3];
    for (auto b : r) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        s += hex;
    }
    return s;
}

// Lower-cases the whole record text, so the reader is tested with lower-case hex digits as well.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Data at 0x0800FFF8 and, across a 64 KiB boundary, at 0x08010000 (4 bytes of gap between),
// a start address record before the end record, CRLF line ends.
const std::string kValidHex =
    Rec(0, 4, {0x08, 0x00}) + "\r\n" + Rec(0xFFF8, 0, {0xDE, 0xAD, 0xBE, 0xEF}) + "\r\n" +
    Rec(0, 4, {0x08, 0x01}) + "\r\n" + Rec(0x0000, 0, {0xCA, 0xFE, 0xBA, 0xBE, 0x01, 0x02}) +
    "\r\n" + Rec(0, 5, {0x08, 0x00, 0x01, 0x31}) + "\r\n" + Rec(0, 1, {}) + "\r\n";
// Base address 0x0800FFF8. Four bytes go there, the four gap bytes up to 0x08010000 are 0xFF, and
// six bytes follow: 14 in all. The type 5 record adds nothing.
const Bytes kValidImage{0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xCA, 0xFE, 0xBA, 0xBE, 0x01, 0x02};

} // namespace

TEST(HexFileCheck, PlacesDataRecordsRelativeToTheLowestAddress) {
    Folder f;
    for (const auto& [name, text] :
         {std::pair{"upper.HEX", kValidHex}, std::pair{"lower.hex", Lower(kValidHex)}}) {
        FirmwareImage image;
        Logs logs;
        LoadNetworkImage(f.WriteText(name, text), image, logs.Log(), logs.Memo());
        EXPECT_EQ(SlotBytes(image, kNetworkSlot, 0, kValidImage.size()), kValidImage) << name;
        // The memo reports 14 bytes, while the slot length is 14 rounded up to 16.
        EXPECT_EQ(image[kNetworkSlot].length, 16) << name; // 14 padded with 0xFF
        EXPECT_EQ(logs.memo, (std::vector<std::string>{"1 : Size: 14 bytes\n"})) << name;
    }
}

TEST(HexFileCheck, SegmentAddressRecordsCountSixteenBytesPerUnit) {
    // Segment 0x1000 is address 0x10000; segment 0x1001 starts 16 bytes later.
    const std::string text = Rec(0, 2, {0x10, 0x00}) + "\n" + Rec(0, 0, {0x11, 0x22}) + "\n" +
                             Rec(0, 2, {0x10, 0x01}) + "\n" + Rec(0, 0, {0x33, 0x44}) + "\n" +
                             Rec(0, 1, {}) + "\n";
    Folder f;
    FirmwareImage image;
    Logs logs;
    LoadNetworkImage(f.WriteText("segments.hex", text), image, logs.Log(), logs.Memo());
    // Segment 0x1000 × 16 is 0x10000 and segment 0x1001 × 16 is 0x10010, so the two pairs land 16
    // bytes apart with 0xFF between them.
    Bytes expected(18, 0xFF);
    expected[0] = 0x11;
    expected[1] = 0x22;
    expected[16] = 0x33;
    expected[17] = 0x44;
    EXPECT_EQ(SlotBytes(image, kNetworkSlot, 0, expected.size()), expected);
    EXPECT_EQ(image[kNetworkSlot].length, 20); // 18 padded to a multiple of 4
}

TEST(HexFileCheck, LogsEachDataByteWithTheRunningSum) {
    Folder f;
    std::string log;
    Bytes slot(64, 0);
    const HexResult r = HexFileCheck(f.WriteText("a.hex", ":0300300002337A1E\n:00000001FF\n"), slot,
                                     [&](std::string_view s) { (log += s) += '|'; });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.length, 3);
    // Sum of count, address and type: 03+00+30+00 = 0x33. Adding 02 gives 35, adding 33 gives 68,
    // adding 7A gives E2. The whole record reaches the callback as one text, and the record's
    // checksum 1E makes E2 + 1E = 0x100.
    EXPECT_EQ(log, "0235\n3368\n7AE2\n文件校验E2|");
}

TEST(HexFileCheck, FaultsLeaveTheSlotAsItWas) {
    const std::string end = Rec(0, 1, {});
    // Every case starts from a slot of 64 bytes of 0x5A and must leave all of it untouched.
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"checksum", ":0300300002337A1F\n" + end, "文件校验错误1FE2"},
        {"type above 5", Rec(0, 6, {1}) + "\n" + end, "HEX error at line 1: record type 06"},
        {"no end record", Rec(0, 0, {1, 2, 3, 4}) + "\n", "HEX error: no end record"},
        {"odd digits", ":0400000001020304F\n" + end, "HEX error at line 1: not a valid record"},
        {"count mismatch", ":050000000102030403\n" + end,
         "HEX error at line 1: not a valid record"},
        {"not hex", ":04000000010203G4F2\n" + end, "HEX error at line 1: not a valid record"},
        {"overlap",
         Rec(0x10, 0, {1, 2}) + "\n" + Rec(0x20, 0, {3}) + "\n" + Rec(0x11, 0, {4}) + "\n" + end,
         "HEX error at line 3: data overlaps the data of line 1"},
        {"larger than the slot", Rec(60, 0, {1}) + "\n" + Rec(0, 0, {2}) + "\n" + end,
         "HEX error: the data spans 61 bytes, an image holds at most 60"},
        {"truncated file", Rec(0, 0, Bytes(16, 1)).substr(0, 20),
         "HEX error at line 1: not a valid record"},
    };
    Folder f;
    for (const auto& c : cases) {
        Bytes slot(64, 0x5A);
        std::vector<std::string> log;
        const HexResult r = HexFileCheck(f.WriteText("bad.hex", c.text), slot,
                                         [&](std::string_view s) { log.emplace_back(s); });
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.slotChanged) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
        ASSERT_FALSE(log.empty()) << c.what;
        // The error must also be the last line of the last text given to the log.
        EXPECT_EQ(log.back().substr(log.back().rfind('\n') + 1), c.error) << c.what;
        EXPECT_EQ(slot, Bytes(64, 0x5A)) << c.what;
    }
}

TEST(HexFileCheck, RecordsInAnyAddressOrderArePlacedByAddress) {
    // Descending, and across an extended address record given after higher data.
    const std::string text = Rec(0, 4, {0x08, 0x01}) + "\n" + Rec(0x0000, 0, {5, 6}) + "\n" +
                             Rec(0, 4, {0x08, 0x00}) + "\n" + Rec(0xFFFC, 0, {3, 4}) + "\n" +
                             Rec(0xFFF8, 0, {1, 2}) + "\n" + Rec(0, 1, {}) + "\n";
    Folder f;
    Bytes slot(64, 0);
    // A callback that drops every line, since only the result and the slot matter here.
    const HexResult r = HexFileCheck(f.WriteText("a.hex", text), slot, [](std::string_view) {});
    ASSERT_TRUE(r.ok) << r.error;
    // Lowest address 0x0800FFF8, highest 0x08010001: 10 bytes, with 0xFF where no record wrote.
    EXPECT_EQ(r.length, 10);
    EXPECT_EQ(Bytes(slot.begin(), slot.begin() + 10),
              (Bytes{1, 2, 0xFF, 0xFF, 3, 4, 0xFF, 0xFF, 5, 6}));
}

TEST(HexFileCheck, StrayWordsAreSkippedAndTheEndRecordEndsTheFile) {
    Folder f;
    Bytes slot(64, 0);
    // Lines without a colon are skipped, the type 3 record adds no data, and text after the end
    // record is not read.
    const std::string text = "garbage words\n" + Rec(0x100, 0, {7, 8, 9, 10}) + "\n" +
                             Rec(0, 3, {0, 0, 0, 0}) + "\n" + Rec(0, 1, {}) + "\nanything after";
    const HexResult r = HexFileCheck(f.WriteText("a.hex", text), slot, [](std::string_view) {});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(Bytes(slot.begin(), slot.begin() + 4), (Bytes{7, 8, 9, 10}));
}

// --- saving ---------------------------------------------------------------------------------

TEST(SaveImageFile, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    Folder f;
    const auto target = f.Write("out.IAP", Bytes(10, 1));
    EXPECT_EQ(SaveImageFile(target, Bytes{4, 5, 6}), "");
    EXPECT_EQ(Folder::Read(target), (Bytes{4, 5, 6}));

    // A target that cannot be replaced: the error is reported and nothing else changes.
    const auto folder = f.Path("a folder");
    std::filesystem::create_directory(folder);
    // A folder as target must fail and must remain a folder afterwards.
    EXPECT_NE(SaveImageFile(folder, Bytes{1}), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_NE(SaveImageFile(f.Path("missing/x.IAP"), Bytes{1}), "");
    // Only the two entries made by the test may remain, so no temporary file is left behind by
    // either the good or the failed saves.
    const auto entries = std::distance(std::filesystem::directory_iterator(f.Path("")),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 2); // out.IAP and the folder
}
