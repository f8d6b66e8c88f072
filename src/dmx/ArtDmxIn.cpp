#include "dmx/ArtDmxIn.h"

#include "artnet/ArtNetPacket.h"

#include <algorithm>

namespace dmx {

namespace {
std::uint8_t ByteAt(std::span<const std::uint8_t> datagram, std::size_t offset) {
    return offset < datagram.size() ? datagram[offset] : 0;
}
} // namespace

ArtDmxHeader ReadArtDmxHeader(std::span<const std::uint8_t> datagram) {
    ArtDmxHeader header;
    header.opcode = artnet::ReadOpCode(datagram);
    header.sequence = ByteAt(datagram, artnet::kDmxSequenceOffset);
    header.universe =
        static_cast<std::uint16_t>((ByteAt(datagram, artnet::kDmxNetOffset) & 0x7F) * 256 +
                                   ByteAt(datagram, artnet::kDmxSubUniOffset));
    return header;
}

void ReadArtDmxLevels(std::span<const std::uint8_t> datagram, DmxFrame& levels) {
    std::size_t available = 0;
    if (datagram.size() > artnet::kDmxDataOffset) {
        available = std::min(datagram.size() - artnet::kDmxDataOffset, kChannels);
        std::copy_n(datagram.data() + artnet::kDmxDataOffset, available, levels.begin());
    }
    std::fill(levels.begin() + static_cast<std::ptrdiff_t>(available), levels.end(),
              std::uint8_t{0});
}

} // namespace dmx
