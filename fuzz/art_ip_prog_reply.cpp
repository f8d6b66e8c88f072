// ArtIpProgReply: the parser takes every field from the datagram and marks a reply too short to
// carry the gateway incomplete; what the page shows reads back as the same address. Into the
// real window, through its receive dispatch, with no ArtIpProg request waiting: a reply nobody
// asked for never fills the node page's IP boxes.

#include "FuzzCheck.h"
#include "FuzzWindow.h"
#include "artnet/NodePage.h"
#include "artnet/NodeProtocol.h"

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> d = fuzzcheck::Bytes(data, size);
    const artnet::IpProgReply reply = artnet::ParseIpProgReply(d);
    FUZZ_CHECK(reply.complete == (d.size() >= artnet::kIpProgReplyMinimum));
    for (std::size_t i = 0; i < 4; ++i) {
        FUZZ_CHECK(reply.ip[i] == At(d, 16 + i));
        FUZZ_CHECK(reply.mask[i] == At(d, 20 + i));
        FUZZ_CHECK(reply.gateway[i] == At(d, 28 + i));
    }
    FUZZ_CHECK(reply.status == At(d, 26));
    for (const artnet::Ipv4& ip : {reply.ip, reply.mask, reply.gateway})
        FUZZ_CHECK(artnet::ParseDottedIpv4(artnet::IpText(ip)) == ip);

    TForm1& window = fuzzwindow::Window();
    if (!fuzzwindow::Deliver(d))
        return 0;
    FUZZ_CHECK(!window.nodes().IpSettingsRead());
    return 0;
}
