// ArtPollReply as node discovery receives it: through the receive buffer, parsed, and merged
// into a node table by MAC. A reply too short to carry its MAC never reaches the table, and
// the name shown from it holds no control character.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "artnet/NodeProtocol.h"

#include <algorithm>

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
constexpr std::size_t kMacOffset = 201;
constexpr std::size_t kIpOffset = 10;
constexpr std::size_t kLongNameOffset = 44;
constexpr std::size_t kLongNameSize = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static artnet::ArtNetLink link;
    const artnet::ArtNetLink::Received received = link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> d = link.RxDatagram();
    const artnet::PollReply reply = artnet::ParsePollReply(d);

    FUZZ_CHECK(reply.complete == (d.size() >= artnet::kPollReplyMinimum));
    for (std::size_t i = 0; i < 6; ++i)
        FUZZ_CHECK(reply.mac[i] == At(d, kMacOffset + i));
    for (std::size_t i = 0; i < 4; ++i)
        FUZZ_CHECK(reply.ip[i] == At(d, kIpOffset + i));
    // The name: at most its field, never past the datagram, no byte that breaks a log line.
    FUZZ_CHECK(reply.longName.size() <= kLongNameSize);
    FUZZ_CHECK(kLongNameOffset + reply.longName.size() <= std::max(d.size(), kLongNameOffset));
    for (char c : reply.longName) {
        const auto b = static_cast<std::uint8_t>(c);
        FUZZ_CHECK(b >= 0x20 && b != 0x7F);
    }
    for (int port = 0; port < 4; ++port)
        FUZZ_CHECK(reply.PortAddress(port) <= 0xFFFF);

    artnet::NodeTable table;
    artnet::NodeEntry known;
    known.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    table.Add(known);
    if (received.route == artnet::Route::PollReply && reply.complete && table.Find(reply.mac) < 0) {
        artnet::NodeEntry entry;
        entry.mac = reply.mac;
        entry.ip = reply.ip;
        const int index = table.Add(entry);
        FUZZ_CHECK(index == 1);
        const std::string text = artnet::NodeText(index, artnet::IpText(reply.ip), reply.longName,
                                                  artnet::MacText(reply.mac));
        FUZZ_CHECK(std::find(text.begin(), text.end(), '\n') == text.end());
    }
    FUZZ_CHECK(table.NodeCount() <= (reply.complete ? 2 : 1));
    return 0;
}
