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

// The 512 levels from offset 18; channels past the datagram's data are 0. The Length field
// is not consulted.
void ReadArtDmxLevels(std::span<const std::uint8_t> datagram, DmxFrame& levels);

} // namespace dmx
