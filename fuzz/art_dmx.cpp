// ArtDmx as the monitor receives it: through the receive buffer, header and levels read into
// a frame that holds earlier levels. Only channels the datagram carries may change.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "dmx/ArtDmxIn.h"

#include <algorithm>

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static artnet::ArtNetLink link;
    link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> d = link.RxDatagram();

    const dmx::ArtDmxHeader header = dmx::ReadArtDmxHeader(d);
    FUZZ_CHECK(header.sequence == At(d, artnet::kDmxSequenceOffset));
    FUZZ_CHECK(header.universe <= dmx::kMaxUniverse);
    FUZZ_CHECK(header.universe ==
               (At(d, artnet::kDmxNetOffset) & 0x7F) * 256 + At(d, artnet::kDmxSubUniOffset));

    dmx::DmxFrame levels;
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>(0x5A ^ i);
    dmx::ReadArtDmxLevels(d, levels);

    const std::size_t present = d.size() > artnet::kDmxDataOffset
                                    ? std::min(d.size() - artnet::kDmxDataOffset, dmx::kChannels)
                                    : 0;
    // Every channel the datagram carries holds its byte.
    for (std::size_t i = 0; i < present; ++i)
        FUZZ_CHECK(levels[i] == d[artnet::kDmxDataOffset + i]);
    return 0;
}
