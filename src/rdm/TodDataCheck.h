#pragma once
// Checks of a received ArtTodData before any of its UIDs is taken. Plain C++, no Qt.

#include <cstddef>
#include <cstdint>
#include <span>

namespace rdm {

inline constexpr std::size_t kMaxUidsPerTodData = 200; // the UidCount limit of Art-Net

enum class TodFault : std::uint8_t {
    None,
    ShortDatagram,    // ends before UidCount
    RdmVer,           // not 0x01, the E1.20 tables this tool reads
    TooManyUids,      // UidCount above 200
    UidsPastDatagram, // UidCount UIDs do not fit in the datagram
    NotAResponderUid, // lists 0000:00000000 or a broadcast UID
};

// The cause as the log names it (a fixed text, never built from the datagram).
const char* TodFaultText(TodFault fault);

// A UID a responder can have: not 0, not all devices (FFFF:FFFFFFFF) and not the broadcast
// of one manufacturer (mmmm:FFFFFFFF).
bool IsResponderUid(std::uint64_t uid);

// The whole datagram is taken or none of it: a count that the bytes do not carry, more than
// 200 UIDs or a UID no responder can have means a corrupt or forged table.
TodFault CheckTodData(std::span<const std::uint8_t> datagram);

} // namespace rdm
