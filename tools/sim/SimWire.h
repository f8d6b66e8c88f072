#pragma once
// Art-Net wire helpers of the simulator. Written on their own, from the protocol, so that a
// fault in the tool's builders or parsers is not mirrored here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim::wire {

inline constexpr std::uint16_t kOpPoll = 0x2000;
inline constexpr std::uint16_t kOpPollReply = 0x2100;
inline constexpr std::uint16_t kOpDmx = 0x5000;
inline constexpr std::uint16_t kOpNzs = 0x5100;
inline constexpr std::uint16_t kOpAddress = 0x6000;
inline constexpr std::uint16_t kOpTodRequest = 0x8000;
inline constexpr std::uint16_t kOpTodData = 0x8100;
inline constexpr std::uint16_t kOpTodControl = 0x8200;
inline constexpr std::uint16_t kOpRdm = 0x8300;
inline constexpr std::uint16_t kOpIapStart = 0x8678;
inline constexpr std::uint16_t kOpIapData = 0x8679;
inline constexpr std::uint16_t kOpIpProg = 0xF800;
inline constexpr std::uint16_t kOpIpProgReply = 0xF900;

inline constexpr std::size_t kHeaderLength = 12; // ID, OpCode, ProtVerHi, ProtVerLo
inline constexpr std::size_t kPollReplyLength = 239;
inline constexpr std::size_t kIpProgReplyLength = 34;

// "Art-Net\0" and at least an opcode.
bool IsArtNet(std::span<const std::uint8_t> datagram);
// The opcode of an Art-Net datagram, 0 for anything else.
std::uint16_t OpCodeOf(std::span<const std::uint8_t> datagram);

// Byte at `offset`, 0 past the end: a short datagram reads as if zero-padded.
std::uint8_t At(std::span<const std::uint8_t> datagram, std::size_t offset);
std::uint16_t BigEndian16At(std::span<const std::uint8_t> datagram, std::size_t offset);
std::uint32_t BigEndian32At(std::span<const std::uint8_t> datagram, std::size_t offset);
// Zero-terminated text of at most `size` bytes at `offset`, cut at the datagram's end.
std::string TextAt(std::span<const std::uint8_t> datagram, std::size_t offset, std::size_t size);

// A zeroed packet of `length` bytes with ID, opcode (little-endian) and version 14.
std::vector<std::uint8_t> NewPacket(std::uint16_t opcode, std::size_t length);
void PutBigEndian16(std::vector<std::uint8_t>& packet, std::size_t offset, std::uint16_t value);
void PutBigEndian32(std::vector<std::uint8_t>& packet, std::size_t offset, std::uint32_t value);
// Copies at most size-1 bytes of `text` so the field stays zero-terminated.
void PutText(std::vector<std::uint8_t>& packet, std::size_t offset, std::size_t size,
             const std::string& text);

std::string DottedText(std::uint32_t address);
std::string MacText(const std::array<std::uint8_t, 6>& mac);

} // namespace sim::wire
