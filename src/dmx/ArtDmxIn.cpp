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

ArtDmxData CheckArtDmxData(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < artnet::kDmxDataOffset)
        return {0, "ArtDmx shorter than its header"};
    const std::size_t length = (std::size_t{datagram[artnet::kDmxLengthOffset]} << 8) |
                               datagram[artnet::kDmxLengthOffset + 1];
    if (length < 2 || length > kChannels)
        return {0, "ArtDmx Length outside 2..512"};
    const std::size_t present = datagram.size() - artnet::kDmxDataOffset;
    if (present == 0)
        return {0, "ArtDmx without data"};
    return {std::min(length, present), nullptr};
}

void ApplyArtDmxLevels(std::span<const std::uint8_t> datagram, std::size_t channels,
                       DmxFrame& levels) {
    const std::size_t present =
        datagram.size() > artnet::kDmxDataOffset ? datagram.size() - artnet::kDmxDataOffset : 0;
    const std::size_t n = std::min({channels, present, kChannels});
    std::copy_n(datagram.begin() + static_cast<std::ptrdiff_t>(artnet::kDmxDataOffset), n,
                levels.begin());
}

} // namespace dmx
