// ArtPollReply as node discovery receives it: through the receive buffer, parsed, and merged
// into a node table by MAC. A reply too short to carry its MAC never reaches the table, and
// the name shown from it holds no control, line separator or bidirectional override.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "artnet/NodeNameText.h"
#include "artnet/NodeProtocol.h"

#include <QList>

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
    // The name: at most its field, never past the datagram, up to its first zero; shown, it
    // holds nothing that starts a line or reorders text.
    FUZZ_CHECK(reply.longName.size() <= kLongNameSize);
    FUZZ_CHECK(kLongNameOffset + reply.longName.size() <= std::max(d.size(), kLongNameOffset));
    FUZZ_CHECK(reply.longName.find('\0') == std::string::npos);
    for (const char32_t c : artnet::NodeNameText(reply.longName).toUcs4())
        FUZZ_CHECK(c >= 0x20 && (c < 0x7F || c > 0x9F) && c != 0x2028 && c != 0x2029 &&
                   (c < 0x202A || c > 0x202E) && (c < 0x2066 || c > 0x2069));
    for (int port = 0; port < 4; ++port)
        FUZZ_CHECK(reply.PortAddress(port) <= 0x7FFF); // 15 bits, whatever the spare bits say

    artnet::NodeTable table;
    artnet::NodeEntry known;
    known.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    table.Add(known);
    if (received.route == artnet::Route::PollReply && reply.complete) {
        const bool known = table.Find(reply.mac, reply.ip) == 0;
        const artnet::NodeTable::Applied applied = table.Apply(reply);
        FUZZ_CHECK(applied.index == (known ? 0 : 1) && applied.added == !known);
        FUZZ_CHECK(table[applied.index].ip == reply.ip);
    }
    FUZZ_CHECK(table.NodeCount() <= (reply.complete ? 2 : 1));
    return 0;
}
