#pragma once
// The configuration frame exchanged with a node over the serial line: an RDM-shaped request
// carrying the node's network settings, its answer, and the log lines of both.

#include "rdm/RdmFrame.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace serial {

inline constexpr std::size_t kConfigTxAreaSize = 512;
inline constexpr std::size_t kConfigRxAreaSize = 513; // the read asks for this many

// Frame offsets (multi-byte fields big-endian).
inline constexpr std::size_t kFrameStartCode = 0;
inline constexpr std::size_t kFrameSubStartCode = 1;
inline constexpr std::size_t kFrameMessageLength = 2;
inline constexpr std::size_t kFrameDestinationUid = 3;
inline constexpr std::size_t kFrameSourceUid = 9;
inline constexpr std::size_t kFrameTransaction = 15;
inline constexpr std::size_t kFramePortId = 16;
inline constexpr std::size_t kFrameMessageCount = 17;
inline constexpr std::size_t kFrameSubDevice = 18;
inline constexpr std::size_t kFrameCommandClass = 20;
inline constexpr std::size_t kFrameParameterId = 21;
inline constexpr std::size_t kFrameDataLength = 23;
inline constexpr std::size_t kFrameData = 24;
inline constexpr std::size_t kFrameChecksum = 44;
inline constexpr std::size_t kFrameSize = 46;

// Parameter data offsets (same layout in request and answer).
inline constexpr std::size_t kDataIp = 0;
inline constexpr std::size_t kDataMask = 4;
inline constexpr std::size_t kDataGateway = 8;
inline constexpr std::size_t kDataUniverse = 12;
inline constexpr std::size_t kDataIpMode = 14;
inline constexpr std::size_t kDataFactory = 15;
inline constexpr std::size_t kDataVersion = 16;
inline constexpr std::size_t kDataSize = 20;

inline constexpr std::uint8_t kStartCode = 0xCC;
inline constexpr std::uint8_t kSubStartCode = 0x01;
inline constexpr std::uint8_t kGetCommand = 0x20;
inline constexpr std::uint8_t kGetCommandResponse = 0x21;
inline constexpr std::uint8_t kSetCommand = 0x30;
inline constexpr std::uint8_t kSetCommandResponse = 0x31;
inline constexpr std::uint16_t kNodeConfigPid = 0x8685;
inline constexpr std::uint8_t kFactoryFlag = 0xFF;

using Uid = std::array<std::uint8_t, 6>;
// The tool's own RDM UID, the same one its ArtRdm requests carry.
// The source UID of the node's serial configuration frames, which its firmware expects.
inline constexpr Uid kControllerUid{0x88, 0x88, 0x00, 0x00, 0x00, 0x01};
inline constexpr Uid kSerialNodeUid{0x66, 0x66, 0x00, 0x00, 0x00, 0x01};

using Ipv4Bytes = std::array<std::uint8_t, 4>;

enum class SerialRequestKind : std::uint8_t { WriteConfig = 0, ReadConfig = 1, FactoryReset = 2 };

// What the USART page asks for.
struct NodeConfigRequest {
    Ipv4Bytes ip{};
    Ipv4Bytes mask{};
    Ipv4Bytes gateway{};
    std::uint16_t universe = 0;
    std::uint8_t ipMode = 0; // item index of the IP mode list
};

// What a node's answer carries.
struct NodeConfigAnswer {
    Ipv4Bytes ip{};
    Ipv4Bytes mask{};
    Ipv4Bytes gateway{};
    std::uint16_t universe = 0; // as sent: 0..65535
    std::uint8_t ipMode = 0;
    std::array<std::uint8_t, 4> version{};
};

// Dotted decimal, four parts 0..255, surrounding blanks allowed; anything else gives
// 255.255.255.255.
Ipv4Bytes DottedToBytes(std::string_view text);
std::string BytesToDotted(std::span<const std::uint8_t> bytes); // "1.0.3.5"

// Writes the 46-byte frame into tx (at least kFrameSize bytes) and returns its length.
std::uint8_t BuildNodeConfigFrame(std::span<std::uint8_t> tx, SerialRequestKind kind,
                                  const NodeConfigRequest& request);

// 16-bit sum of the bytes, as the frame checksum uses it.
std::uint16_t FrameChecksum(std::span<const std::uint8_t> bytes);

// An answer of n received bytes: the frame starts at the second byte.
enum class AnswerKind {
    Nothing,     // no byte arrived
    NotResponse, // command class is neither GET nor SET response (an echo, noise)
    TooShort,    // a response, or unreadable, with fewer bytes than the fields shown
    Response,
};
AnswerKind ClassifyAnswer(std::span<const std::uint8_t> received);
// Only for AnswerKind::Response.
NodeConfigAnswer ParseAnswer(std::span<const std::uint8_t> frame);

// Log lines (UTF-8).
std::string HexBytes(std::span<const std::uint8_t> bytes); // "CC 01 2C "
std::string SendLengthLine(std::span<const std::uint8_t> frame);
std::string SendDumpLine(std::span<const std::uint8_t> frame);
std::string ReceiveLengthLine(std::size_t received, std::span<const std::uint8_t> frame);
std::string ReceiveDumpLine(std::span<const std::uint8_t> frame);
std::string ShortAnswerLine(std::size_t received);
std::string VersionLine(const NodeConfigAnswer& answer);

} // namespace serial
