#pragma once
// Art-Net wire layer: the common header, the opcode table and the ArtDmx layout.
// Plain C++: every field is written at its named offset into a byte span.

#include <cstddef>
#include <cstdint>
#include <span>

namespace artnet {

inline constexpr std::size_t kTxBufferSize = 530;
inline constexpr std::size_t kRxBufferSize = 1501;
inline constexpr std::uint16_t kPort = 6454;

// Common header.
inline constexpr std::size_t kIdOffset = 0;
inline constexpr std::size_t kIdSize = 8;
inline constexpr std::size_t kOpCodeOffset = 8;
inline constexpr std::size_t kProtVerHiOffset = 10;
inline constexpr std::size_t kProtVerLoOffset = 11;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint8_t kProtocolVersion = 14;

// Opcodes (sent little-endian).
enum OpCode : std::uint16_t {
    OpPoll = 0x2000,
    OpPollReply = 0x2100,
    OpDmx = 0x5000,
    OpNzs = 0x5100,
    OpAddress = 0x6000,
    OpTodData = 0x8100,
    OpTodControl = 0x8200,
    OpRdm = 0x8300,
    OpIpProg = 0xF800,
    OpIpProgReply = 0xF900,
    OpIapStart = 0x8678,
    OpIapData = 0x8679,
};

// ArtDmx layout, shared by the two firmware opcodes.
inline constexpr std::size_t kDmxSequenceOffset = 12;
inline constexpr std::size_t kDmxPhysicalOffset = 13;
inline constexpr std::size_t kDmxSubUniOffset = 14;
inline constexpr std::size_t kDmxNetOffset = 15;
inline constexpr std::size_t kDmxLengthOffset = 16;
inline constexpr std::size_t kDmxDataOffset = 18;
inline constexpr std::size_t kDmxMaxData = 512;
inline constexpr std::size_t kArtDmxLength = kDmxDataOffset + kDmxMaxData; // 530

enum class HeaderKind : std::uint8_t { Other = 0, ArtNet = 1, Madrix = 2 };

// Writes "Art-Net\0" at offset 0. The span must hold at least 8 bytes.
void WriteArtNetHeader(std::span<std::uint8_t> buffer);

// 1 for "Art-Net\0", 2 for "MadrixN\0", 0 otherwise (also for fewer than 8 bytes).
std::uint8_t CheckArtNetHeader(std::span<const std::uint8_t> buffer);

// Steps 1 to 3 of every sender: clears the first `length` bytes, writes ID, OpCode and version.
void BeginPacket(std::span<std::uint8_t> buffer, std::size_t length, std::uint16_t opcode);

std::uint16_t ReadOpCode(std::span<const std::uint8_t> buffer);

void WriteU16BigEndian(std::span<std::uint8_t> buffer, std::size_t offset, std::uint16_t value);
void WriteU16LittleEndian(std::span<std::uint8_t> buffer, std::size_t offset, std::uint16_t value);

// Builds an ArtDmx-layout packet (ArtDmx, OpIapStart or OpIapData) and returns its datagram
// length (18 + data size). Data longer than 512 bytes is cut to 512.
std::size_t BuildArtDmxLayout(std::span<std::uint8_t> buffer, std::uint16_t opcode,
                              std::uint8_t sequence, std::uint16_t universe,
                              std::span<const std::uint8_t> data);

// Which handler a received datagram goes to.
enum class Route { Drop, PollReply, IpProgReply, TodData, Rdm, Dmx };
Route RouteDatagram(std::span<const std::uint8_t> datagram);

// Receivers act only on ProtVer (big-endian at 10) of 14 or more, as Art-Net's good packet
// test asks. ArtPollReply carries no ProtVer and is exempt. nullptr when the datagram passes, else
// a fixed text naming the fault.
const char* ProtVerProblem(std::span<const std::uint8_t> datagram);

// "ArtDmx", "ArtPollReply", ...; "Art-Net" for an opcode outside the table.
const char* OpCodeName(std::uint16_t opcode);

} // namespace artnet
