#include "firmware/FirmwareImage.h"

#include "files/SafeSave.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

namespace firmware {

namespace fs = std::filesystem;

// --- store --------------------------------------------------------------------------------

void FirmwareImage::FreeDeleter::operator()(std::uint8_t* p) const {
    std::free(p);
}

FirmwareImage::FirmwareImage() {
    // calloc: the pages are mapped lazily, so the 20 MiB cost nothing until an image is loaded.
    auto* p = static_cast<std::uint8_t*>(std::calloc(2, static_cast<std::size_t>(kSlotSize)));
    if (p == nullptr)
        throw std::bad_alloc();
    storage_.reset(p);
    for (std::size_t s = 0; s < slots_.size(); ++s)
        slots_[s].data = {p + s * static_cast<std::size_t>(kSlotSize),
                          static_cast<std::size_t>(kSlotSize)};
}

// --- scramble and CRC ---------------------------------------------------------------------

void ImageScramble(std::span<std::uint8_t> bytes) {
    unsigned k = 0xB3;
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(b ^ k);
        k = (k * k + k / 2) & 0xFFu;
    }
}

namespace {

constexpr std::uint32_t kPoly = 0x04C11DB7u;

using CrcTables = std::array<std::array<std::uint32_t, 256>, 16>;

// Table k gives the effect of a byte that still has 8*k more shifts to go after its own 8.
constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b << 24;
        for (int i = 0; i < 8; ++i)
            c = (c & 0x80000000u) ? (c << 1) ^ kPoly : c << 1;
        t[0][b] = c;
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::size_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
    return t;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

std::uint32_t WordAt(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t Crc32WordsBitwise(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
        std::uint32_t w = WordAt(bytes.data() + offset);
        for (int bit = 0; bit < 32; ++bit) {
            if ((crc ^ w) & 0x80000000u)
                crc = (crc << 1) ^ kPoly;
            else
                crc <<= 1;
            w <<= 1;
        }
    }
    return crc;
}

std::uint32_t Crc32Words(std::span<const std::uint8_t> bytes) {
    // Feeding w bit by bit is the same as XOR-ing it into the register and shifting 32 times;
    // four words at a time: each word's bytes go 32 shifts further than the next word's.
    auto fold = [](std::uint32_t w, std::size_t table) {
        const auto& t = kCrcTables;
        return t[table + 3][w >> 24] ^ t[table + 2][(w >> 16) & 0xFF] ^
               t[table + 1][(w >> 8) & 0xFF] ^ t[table][w & 0xFF];
    };
    std::uint32_t crc = 0xFFFFFFFFu;
    const std::uint8_t* p = bytes.data();
    std::size_t words = bytes.size() / 4;
    for (; words >= 4; words -= 4, p += 16)
        crc = fold(crc ^ WordAt(p), 12) ^ fold(WordAt(p + 4), 8) ^ fold(WordAt(p + 8), 4) ^
              fold(WordAt(p + 12), 0);
    for (; words > 0; --words, p += 4)
        crc = fold(crc ^ WordAt(p), 0);
    return crc;
}

std::uint32_t ImageCrc32(FirmwareImage& image, int slot) {
    FirmwareImage::Slot& s = image[slot];
    const auto length = static_cast<std::size_t>(std::clamp(s.length, 0, kMaxImageLength) & ~3);
    s.crc = Crc32Words(s.data.first(length));
    for (std::size_t i = 0; i < 4; ++i)
        s.data[length + i] = static_cast<std::uint8_t>(s.crc >> (8 * i));
    return s.crc;
}

// --- texts --------------------------------------------------------------------------------

std::string SizeLine(std::int64_t size) {
    return "1 : Size: " + std::to_string(size) + " bytes\n";
}

std::string SendingLine(const FirmwareImage::Slot& slot) {
    return "Sending " + (slot.file.empty() ? std::string("the image") : slot.file) + ": " +
           std::to_string(slot.length) + " bytes and the 4-byte CRC";
}

std::string PadToWords(FirmwareImage::Slot& slot, std::int64_t size) {
    const std::int64_t padded = (size + 3) & ~std::int64_t{3};
    std::fill(slot.data.begin() + size, slot.data.begin() + padded, std::uint8_t{0xFF});
    slot.length = static_cast<std::int32_t>(padded);
    if (padded == size)
        return {};
    return "Image padded with " + std::to_string(padded - size) + " bytes of 0xFF to " +
           std::to_string(padded) + " bytes (a multiple of 4); the CRC covers the padded image";
}

std::string TooLargeLine(std::int64_t size) {
    return "File too large: " + std::to_string(size) + " bytes, an image holds at most " +
           std::to_string(kMaxImageLength) + " bytes";
}

// --- file kinds ---------------------------------------------------------------------------

NetworkFileKind NetworkKindOf(std::string_view extension) {
    if (extension == ".hex" || extension == ".HEX")
        return NetworkFileKind::Hex;
    if (extension == ".iap" || extension == ".IAP")
        return NetworkFileKind::Iap;
    return NetworkFileKind::Binary;
}

bool IsScrambledSerialExtension(std::string_view extension) {
    return extension == ".wd";
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

enum class ReadStatus { Ok, OpenFailed, TooLarge, ReadFailed };

struct ReadResult {
    ReadStatus status;
    std::int64_t size = 0;
};

// One read of the whole file into the slot. The size is checked before a byte is written,
// so a file that does not fit leaves the slot as it was.
ReadResult ReadWholeFile(const fs::path& file, std::span<std::uint8_t> slot) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return {ReadStatus::OpenFailed};
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        return {ReadStatus::OpenFailed};
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f)
        return {ReadStatus::OpenFailed};
    if (size > static_cast<std::uintmax_t>(kMaxImageLength))
        return {ReadStatus::TooLarge, static_cast<std::int64_t>(size)};
    const std::size_t read = std::fread(slot.data(), 1, static_cast<std::size_t>(size), f.get());
    if (read != size)
        return {ReadStatus::ReadFailed, static_cast<std::int64_t>(size)};
    return {ReadStatus::Ok, static_cast<std::int64_t>(size)};
}

// The line a read that failed logs; empty when the whole file was read.
std::string ReadFailureLine(const ReadResult& read) {
    switch (read.status) {
    case ReadStatus::Ok:
        return {};
    case ReadStatus::OpenFailed:
    case ReadStatus::ReadFailed:
        return std::string(kFailToOpen);
    case ReadStatus::TooLarge:
        return TooLargeLine(read.size);
    }
    return std::string(kFailToOpen);
}

std::string ExtensionOf(const fs::path& file) {
    return file.filename().extension().string();
}

} // namespace

// --- serial side --------------------------------------------------------------------------

void LoadSerialImage(const fs::path& file, FirmwareImage& image, const LogLines& log) {
    FirmwareImage::Slot& slot = image[kSerialSlot];
    const std::string extension = ExtensionOf(file);
    const bool scrambled = IsScrambledSerialExtension(extension);
    if (scrambled)
        log("FERNWAVE格式文件" + extension);

    // Whatever happens next, the image loaded before is not the file chosen now.
    slot.length = 0;
    slot.file.clear();
    const ReadResult read = ReadWholeFile(file, slot.data);
    if (const std::string failure = ReadFailureLine(read); !failure.empty()) {
        log(failure);
        return;
    }
    log(SizeLine(read.size));

    // The pad is plain 0xFF: unscramble the file's bytes first, pad, CRC, scramble it all.
    if (scrambled)
        ImageScramble(slot.data.first(static_cast<std::size_t>(read.size)));
    if (const std::string padded = PadToWords(slot, read.size); !padded.empty())
        log(padded);
    ImageCrc32(image, kSerialSlot);
    ImageScramble(slot.data.first(static_cast<std::size_t>(slot.length)));
    slot.file = file.string();
}

// --- network side -------------------------------------------------------------------------

void LoadNetworkImage(const fs::path& file, FirmwareImage& image, const LogLines& log,
                      const LogLines& memo) {
    FirmwareImage::Slot& slot = image[kNetworkSlot];
    const std::string extension = ExtensionOf(file);
    const NetworkFileKind kind = NetworkKindOf(extension);
    switch (kind) {
    case NetworkFileKind::Hex:
        log("hex格式文件" + extension);
        break;
    case NetworkFileKind::Iap:
        log("iap格式文件" + extension);
        break;
    case NetworkFileKind::Binary:
        log("bin格式文件" + extension);
        break;
    }

    // Whatever happens next, the image loaded before is not the file chosen now.
    slot.length = 0;
    slot.file.clear();
    std::int64_t size = 0;
    if (kind == NetworkFileKind::Hex) {
        const HexResult hex = HexFileCheck(file, slot.data, log);
        if (!hex.ok) {
            memo(hex.opened ? hex.error : std::string(kFailToOpen));
            return;
        }
        size = hex.length;
    } else {
        const ReadResult read = ReadWholeFile(file, slot.data);
        if (const std::string failure = ReadFailureLine(read); !failure.empty()) {
            memo(failure);
            return;
        }
        size = read.size;
    }
    memo(SizeLine(size));
    if (const std::string padded = PadToWords(slot, size); !padded.empty())
        log(padded);
    slot.file = file.string();
}

// --- saving -------------------------------------------------------------------------------

std::string SaveImageFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
    const std::string error = files::SafeSave(file, bytes);
    return error.empty() ? error : "Cannot save " + file.string() + ": " + error;
}

} // namespace firmware
