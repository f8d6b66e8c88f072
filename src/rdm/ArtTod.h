#pragma once
// ArtTodControl as the tool sends it and ArtTodData as the tool reads it. Plain C++.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rdm {

// ArtTodControl.
inline constexpr std::size_t kTodControlLength = 24;
inline constexpr std::size_t kTodControlNetOffset = 21;
inline constexpr std::size_t kTodControlCommandOffset = 22;
inline constexpr std::size_t kTodControlAddressOffset = 23;

// ArtTodData.
inline constexpr std::size_t kTodDataRdmVerOffset = 12;
inline constexpr std::size_t kTodDataPortOffset = 13;
inline constexpr std::size_t kTodDataBindIndexOffset = 20;
inline constexpr std::size_t kTodDataNetOffset = 21;
inline constexpr std::size_t kTodDataCommandResponseOffset = 22;
inline constexpr std::size_t kTodDataAddressOffset = 23;
inline constexpr std::size_t kTodDataUidTotalOffset = 24;
inline constexpr std::size_t kTodDataBlockCountOffset = 26;
inline constexpr std::size_t kTodDataUidCountOffset = 27;
inline constexpr std::size_t kTodDataUidsOffset = 28;
inline constexpr std::size_t kUidSize = 6;

inline constexpr std::uint8_t kAtcNone = 0x00;  // send the table of devices
inline constexpr std::uint8_t kAtcFlush = 0x01; // flush it and discover again
inline constexpr std::uint8_t kTodNak = 0xFF;   // ArtTodData CommandResponse: no table

// Clears the first 24 bytes and writes an ArtTodControl for the 15-bit port-address;
// returns 24. The buffer must hold 24 bytes.
std::size_t BuildTodControl(std::span<std::uint8_t> buffer, std::uint16_t portAddress,
                            std::uint8_t command = kAtcNone);

struct TodData {
    std::uint8_t port = 0;
    std::uint8_t bindIndex = 0;
    std::uint8_t commandResponse = 0;
    std::uint16_t uidTotal = 0;  // UIDs in the node's whole table for this port
    std::uint8_t blockCount = 0; // which block of 200 this packet is
    std::uint16_t portAddress = 0;
    std::uint8_t uidCount = 0;             // as the packet states it
    std::size_t uidsPresent = 0;           // complete UIDs inside the datagram, at most uidCount
    std::array<std::uint64_t, 255> uids{}; // 0..uidsPresent-1, in packet order
};

// Reads an ArtTodData datagram. Fields beyond its length read as 0, and only the UIDs
// that lie wholly inside it are taken.
TodData ParseTodData(std::span<const std::uint8_t> datagram);

// The 6 bytes at `offset`, first byte most significant.
std::uint64_t ReadUid(std::span<const std::uint8_t> bytes, std::size_t offset);
void WriteUid(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t uid);

} // namespace rdm
