// ArtDmx as the monitor receives it: through the receive buffer, checked (ProtVer, header,
// Length), and its levels applied to a frame that holds earlier levels. Only the channels the
// datagram both declares and carries change, to its bytes; a refused datagram changes none.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "dmx/ArtDmxIn.h"

#include <algorithm>

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
std::uint8_t Earlier(std::size_t channel) {
    return static_cast<std::uint8_t>(0x5A ^ channel);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static artnet::ArtNetLink link;
    const artnet::ArtNetLink::Received received = link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> d = link.RxDatagram();

    const dmx::ArtDmxHeader header = dmx::ReadArtDmxHeader(d);
    FUZZ_CHECK(header.sequence == At(d, artnet::kDmxSequenceOffset));
    FUZZ_CHECK(header.universe <= dmx::kMaxUniverse);
    FUZZ_CHECK(header.universe ==
               (At(d, artnet::kDmxNetOffset) & 0x7F) * 256 + At(d, artnet::kDmxSubUniOffset));

    dmx::DmxFrame levels;
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = Earlier(i);
    const dmx::ArtDmxData checked = dmx::CheckArtDmxData(d);
    // The monitor's path: dispatch, ProtVer, opcode, then the data check.
    const bool taken = received.route == artnet::Route::Dmx && !artnet::ProtVerProblem(d) &&
                       header.opcode == artnet::OpDmx && !checked.problem;
    if (taken)
        dmx::ApplyArtDmxLevels(d, checked.channels, levels);

    std::size_t changes = 0;
    if (taken) {
        const std::size_t length =
            std::size_t{At(d, artnet::kDmxLengthOffset)} << 8 | At(d, artnet::kDmxLengthOffset + 1);
        const std::size_t present = d.size() - artnet::kDmxDataOffset;
        FUZZ_CHECK(d[artnet::kProtVerHiOffset] == 0 && d[artnet::kProtVerLoOffset] >= 14);
        FUZZ_CHECK(length >= 2 && length <= 512);
        FUZZ_CHECK(checked.channels == std::min(length, present));
        changes = checked.channels;
    }
    for (std::size_t i = 0; i < levels.size(); ++i)
        FUZZ_CHECK(levels[i] == (i < changes ? d[artnet::kDmxDataOffset + i] : Earlier(i)));
    return 0;
}
