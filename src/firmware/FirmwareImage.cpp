#include "firmware/FirmwareImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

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
    const auto& t = kCrcTables;
    auto fold = [&t](std::uint32_t w, std::size_t table) {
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

    const ReadResult read = ReadWholeFile(file, slot.data);
    switch (read.status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::OpenFailed:
        log(kFailToOpen);
        return;
    case ReadStatus::TooLarge:
        log(TooLargeLine(read.size));
        return;
    case ReadStatus::ReadFailed:
        // Part of the slot is overwritten: no image is better than a mixed one.
        slot.length = 0;
        log(kFailToOpen);
        return;
    }
    slot.length = static_cast<std::int32_t>(read.size) & ~3;
    log(SizeLine(read.size));

    const auto image_bytes = slot.data.first(static_cast<std::size_t>(slot.length));
    if (scrambled)
        ImageScramble(image_bytes);
    ImageCrc32(image, kSerialSlot);
    ImageScramble(image_bytes);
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

    if (kind == NetworkFileKind::Hex) {
        const HexResult hex = HexFileCheck(file, slot.data, log);
        if (!hex.ok) {
            if (hex.slotChanged)
                slot.length = 0;
            memo(hex.opened ? hex.error : std::string(kFailToOpen));
            return;
        }
        slot.length = hex.length & ~3;
        memo(SizeLine(hex.length));
        return;
    }

    const ReadResult read = ReadWholeFile(file, slot.data);
    switch (read.status) {
    case ReadStatus::Ok:
        slot.length = static_cast<std::int32_t>(read.size) & ~3;
        memo(SizeLine(read.size));
        break;
    case ReadStatus::OpenFailed:
        memo(kFailToOpen);
        break;
    case ReadStatus::TooLarge:
        memo(TooLargeLine(read.size));
        break;
    case ReadStatus::ReadFailed:
        slot.length = 0;
        memo(kFailToOpen);
        break;
    }
}

// --- saving -------------------------------------------------------------------------------

std::string SaveImageFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
    fs::path temp = file;
    temp.replace_filename("." + file.filename().string() + ".tmp");
    std::error_code ec;
    {
        FilePtr f(std::fopen(temp.c_str(), "wb"));
        if (!f)
            return "Cannot create " + temp.string();
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() &&
                             std::fflush(f.get()) == 0;
#if defined(__unix__) || defined(__APPLE__)
        const bool synced = written && ::fsync(::fileno(f.get())) == 0;
#else
        const bool synced = written;
#endif
        const bool closed = std::fclose(f.release()) == 0;
        if (!synced || !closed) {
            fs::remove(temp, ec);
            return "Cannot write " + file.string();
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return "Cannot replace " + file.string() + ": " + ec.message();
    }
    return {};
}

} // namespace firmware
