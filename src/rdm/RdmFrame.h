#pragma once
// RDM requests carried in ArtRdm, their checksum, and the decoding of responses.
// Plain C++: every field is written or read at its named offset.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rdm {

inline constexpr std::uint8_t kStartCode = 0xCC;
inline constexpr std::uint8_t kSubStartCode = 0x01;

inline constexpr std::uint8_t kGetCommand = 0x20;
inline constexpr std::uint8_t kGetCommandResponse = 0x21;
inline constexpr std::uint8_t kSetCommand = 0x30;
inline constexpr std::uint8_t kSetCommandResponse = 0x31;
// QUEUED_MESSAGE asks for this status type when nothing is queued: errors only.
inline constexpr std::uint8_t kStatusError = 0x04;

enum Pid : std::uint16_t {
    kPidQueuedMessage = 0x0020,
    kPidStatusMessages = 0x0030,
    kPidDeviceInfo = 0x0060,
    kPidDeviceModelDescription = 0x0080,
    kPidManufacturerLabel = 0x0081,
    kPidDeviceLabel = 0x0082,
    kPidDmxPersonality = 0x00E0,
    kPidDmxPersonalityDescription = 0x00E1,
    kPidDmxStartAddress = 0x00F0,
    kPidIdentifyDevice = 0x1000,
};

// ArtRdm: the longest request the tool builds; each is sent exactly as long as its message.
inline constexpr std::size_t kArtRdmLength = 304;
inline constexpr std::size_t kRdmVerOffset = 12;
inline constexpr std::uint8_t kRdmVerE120 = 0x01; // RdmVer of ArtRdm and ArtTodData
inline constexpr std::size_t kArtRdmNetOffset = 21;
inline constexpr std::size_t kArtRdmCommandOffset = 22;
inline constexpr std::size_t kArtRdmAddressOffset = 23;
// The RDM message, from its sub-start code (the start code itself is not carried).
inline constexpr std::size_t kSubStartOffset = 24;
inline constexpr std::size_t kMessageLengthOffset = 25;
inline constexpr std::size_t kDestinationUidOffset = 26;
inline constexpr std::size_t kSourceUidOffset = 32;
inline constexpr std::size_t kTransactionOffset = 38;
inline constexpr std::size_t kPortIdOffset = 39; // response type in a response
inline constexpr std::size_t kMessageCountOffset = 40;
inline constexpr std::size_t kSubDeviceOffset = 41;
inline constexpr std::size_t kCommandClassOffset = 43;
inline constexpr std::size_t kPidOffset = 44;
inline constexpr std::size_t kPdlOffset = 46;
inline constexpr std::size_t kParameterDataOffset = 47;
inline constexpr std::size_t kMaxPdl = 231;        // message length stays within one byte
inline constexpr std::size_t kMaxLabelLength = 32; // labels and descriptions

// Clears bytes 0..303 and writes the Art-Net and RDM header up to the sub-device (offsets
// 0 to 42), for a request to `destination` on `portAddress`. The buffer must hold 304 bytes.
void BeginRdmFrame(std::span<std::uint8_t> buffer, std::uint64_t destination,
                   std::uint16_t portAddress, std::uint8_t transaction);

// Writes command class, PID, PDL and parameter data (cut to kMaxPdl bytes).
void WriteRdmCommand(std::span<std::uint8_t> buffer, std::uint8_t commandClass, std::uint16_t pid,
                     std::span<const std::uint8_t> data);

// Writes the message length and the checksum from the PDL in the buffer; returns the
// number of bytes to send: the 24-byte head, the message without its start code, and the
// checksum. A node may refuse an ArtRdm with anything after the checksum.
std::size_t FinishRdmFrame(std::span<std::uint8_t> buffer);

// 16-bit sum of the start code and the given bytes (sub-start code onwards).
std::uint16_t RdmChecksum(std::span<const std::uint8_t> messageFromSubStart);

// A received ArtRdm, as far as the tool reads it.
struct RdmResponse {
    std::uint8_t commandClass = 0;
    std::uint16_t pid = 0;
    std::uint8_t pdl = 0;
    std::span<const std::uint8_t> data; // parameter data inside the datagram, at most pdl bytes
};
RdmResponse ParseRdmResponse(std::span<const std::uint8_t> datagram);

struct DeviceInfo {
    std::uint16_t productCategory = 0;
    std::uint16_t footprint = 0;
    std::uint8_t currentPersonality = 0;
    std::uint8_t personalityCount = 0;
    std::uint16_t startAddress = 0; // as reported (1-based; 0 or 0xFFFF when none)
};
// Fields beyond the given data read as 0.
DeviceInfo DecodeDeviceInfo(std::span<const std::uint8_t> data);

struct PersonalityDescription {
    std::uint8_t personality = 0;
    std::uint16_t footprint = 0;
};
PersonalityDescription DecodePersonalityDescription(std::span<const std::uint8_t> data);

// DEVICE_INFO's start address of a responder with no DMX footprint (E1.20).
inline constexpr std::uint16_t kNoStartAddress = 0xFFFF;
// What the start address box shows for such a responder.
inline constexpr const char* kNoStartAddressText = "\u2014";

// The start address index stored for a reported start address: minus 1 above 0.
std::uint16_t StartIndexFromReported(std::uint16_t reported);

// The start address sent by SET DMX_START_ADDRESS: below 1 is 1, above 512 is 512.
std::uint16_t ClampStartAddress(std::int64_t address);

// Label bytes up to the first zero byte.
std::string_view LabelText(std::span<const std::uint8_t> data);

// At most `maxBytes` bytes of a UTF-8 text, cut before a character that would not fit whole.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

// The text shown for a product category code; "/" for codes not in the table.
const char* ProductCategoryText(std::uint16_t code);

} // namespace rdm
