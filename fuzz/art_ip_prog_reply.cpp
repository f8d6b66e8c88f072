// ArtIpProgReply as the node page receives it: every field comes from the datagram, a reply
// too short to carry the gateway is marked incomplete, and only a whole reply with ProtVer 14
// or later reaches the page.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "artnet/NodeProtocol.h"

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static artnet::ArtNetLink link;
    const artnet::ArtNetLink::Received received = link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> d = link.RxDatagram();
    const artnet::IpProgReply reply = artnet::ParseIpProgReply(d);

    FUZZ_CHECK(reply.complete == (d.size() >= artnet::kIpProgReplyMinimum));
    for (std::size_t i = 0; i < 4; ++i) {
        FUZZ_CHECK(reply.ip[i] == At(d, 16 + i));
        FUZZ_CHECK(reply.mask[i] == At(d, 20 + i));
        FUZZ_CHECK(reply.gateway[i] == At(d, 28 + i));
    }
    FUZZ_CHECK(reply.status == At(d, 26));
    // What dispatch hands to the page: ProtVer 14 or later, the whole reply.
    const bool taken = received.route == artnet::Route::IpProgReply && !artnet::ProtVerProblem(d) &&
                       reply.complete;
    if (taken)
        FUZZ_CHECK(d[artnet::kProtVerHiOffset] == 0 && d[artnet::kProtVerLoOffset] >= 14);
    // What the page shows must read back as the same address.
    for (const artnet::Ipv4& ip : {reply.ip, reply.mask, reply.gateway})
        FUZZ_CHECK(artnet::ParseDottedIpv4(artnet::IpText(ip)) == ip);
    return 0;
}
