#pragma once
// The firmware image store and the image files. Plain C++: no Qt, no widgets.
//
// Two slots of 10485760 bytes, allocated once: slot 0 for the serial update (scrambled image
// followed by the CRC of the plain image), slot 1 for the network update (the image as loaded,
// followed by its CRC once a transfer starts). Lengths are always multiples of 4 and leave room
// for the 4 CRC bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace firmware {

inline constexpr std::int32_t kSlotSize = 10485760; // 0xA00000
inline constexpr std::int32_t kCrcSize = 4;
inline constexpr std::int32_t kMaxImageLength = kSlotSize - kCrcSize;
inline constexpr int kSerialSlot = 0;
inline constexpr int kNetworkSlot = 1;

class FirmwareImage {
public:
    struct Slot {
        std::span<std::uint8_t> data; // kSlotSize bytes
        std::int32_t length = 0;      // image bytes, CRC not counted; 0 = no image
        std::uint32_t crc = 0;        // last value computed by ImageCrc32
        std::string file;             // the file the image came from (UTF-8); empty: none
    };

    FirmwareImage();
    FirmwareImage(const FirmwareImage&) = delete;
    FirmwareImage& operator=(const FirmwareImage&) = delete;

    Slot& operator[](int slot) { return slots_.at(static_cast<std::size_t>(slot)); }
    const Slot& operator[](int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, FreeDeleter> storage_;
    std::array<Slot, 2> slots_;
};

// XOR with the key stream k0 = 0xB3, k(n+1) = (k*k + k/2) mod 256. Its own inverse.
void ImageScramble(std::span<std::uint8_t> bytes);

// CRC-32, polynomial 0x04C11DB7, MSB first, start 0xFFFFFFFF, no reflection, no final XOR,
// fed with little-endian 32-bit words. Only whole words are fed (size rounded down to 4).
std::uint32_t Crc32Words(std::span<const std::uint8_t> bytes);        // table-driven
std::uint32_t Crc32WordsBitwise(std::span<const std::uint8_t> bytes); // the definition

// Computes the CRC of the slot's image and stores it right after the image, LSB first.
std::uint32_t ImageCrc32(FirmwareImage& image, int slot);

// Receives log text: one or more whole lines joined by '\n' (UTF-8).
using LogLines = std::function<void(std::string_view)>;

// Intel HEX reader. On success the data records are placed into `slot` by their address
// relative to the first data record (gaps read as 0xFF) and `length` is the end of the highest
// record; at most slot.size() - 4 bytes. On a fault in the file the slot is left untouched and
// `error` holds the line that was logged.
// Logs one line per data byte ("byte, running sum") and a "文件校验" line per data record.
struct HexResult {
    bool opened = false;      // false: the file could not be opened (nothing logged)
    bool slotChanged = false; // the slot was written (only false when ok is false and it was not)
    bool ok = false;
    std::int32_t length = 0;
    std::string error;
};
HexResult HexFileCheck(const std::filesystem::path& file, std::span<std::uint8_t> slot,
                       const LogLines& log);

enum class NetworkFileKind { Binary, Iap, Hex };
// ".hex"/".HEX" and ".iap"/".IAP" by exact text; anything else is a plain binary image.
NetworkFileKind NetworkKindOf(std::string_view extension);
// Only ".wd" exactly is scrambled on the serial side (".WD" is plain).
bool IsScrambledSerialExtension(std::string_view extension);

// Images are sent in 32-bit words: an image whose size is not a multiple of 4 is padded with
// 0xFF (erased flash) up to one, so its last bytes reach the node and the CRC covers them.
// Sets the slot's length; returns the line saying so, empty when nothing was added.
std::string PadToWords(FirmwareImage::Slot& slot, std::int64_t size);

// The load half of the serial update (SpeedButton12): reads the file into slot 0, unscrambles
// a ".wd" image, pads it, stores the CRC of the plain image and scrambles it again. A file that
// cannot be read or is too large empties slot 0, so no earlier image is sent in its place.
// Lines go to the message log.
void LoadSerialImage(const std::filesystem::path& file, FirmwareImage& image, const LogLines& log);

// Loading slot 1 (SpeedButton16): kind line, HEX lines and the padding line to `log`, the open
// failure and the size line to `memo`. A file that cannot be read, is too large or is a bad
// HEX file empties slot 1. No CRC here: the transfer computes it when it starts.
void LoadNetworkImage(const std::filesystem::path& file, FirmwareImage& image, const LogLines& log,
                      const LogLines& memo);

// Saves through the shared safe save (files/SafeSave.h). Returns an empty string or the reason
// of the failure.
std::string SaveImageFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// The fixed log texts.
inline constexpr std::string_view kFailToOpen = "Fail to Open File!!!";
inline constexpr std::string_view kOpenFileFirst = "请打开文件";
std::string SizeLine(std::int64_t size); // "1 : Size: N bytes" followed by an empty line
std::string TooLargeLine(std::int64_t size);
// "<file>: <length> bytes and the CRC", said when an update starts sending.
std::string SendingLine(const FirmwareImage::Slot& slot);

} // namespace firmware
