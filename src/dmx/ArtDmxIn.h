#pragma once
// Reading a received ArtDmx datagram. Plain C++; never reads past the datagram, and fields
// or levels beyond a short datagram read as zero.

#include "dmx/DmxFrame.h"

#include <cstdint>
#include <span>

namespace dmx {

struct ArtDmxHeader {
    std::uint16_t opcode = 0;
    std::uint8_t sequence = 0;
    std::uint16_t universe = 0; // (Net & 0x7F) * 256 + SubUni
};

ArtDmxHeader ReadArtDmxHeader(std::span<const std::uint8_t> datagram);

// What a received ArtDmx may change: Length is 2..512 (big-endian at 16), and only the
// channels both declared and present count, min(Length, data bytes). `problem` is a fixed
// text naming the fault when the datagram must change nothing, else nullptr.
struct ArtDmxData {
    std::size_t channels = 0;
    const char* problem = nullptr;
};
ArtDmxData CheckArtDmxData(std::span<const std::uint8_t> datagram);

// Copies the first `channels` levels (from offset 18) into `levels`; the channels past them
// keep their value.
void ApplyArtDmxLevels(std::span<const std::uint8_t> datagram, std::size_t channels,
                       DmxFrame& levels);

} // namespace dmx
