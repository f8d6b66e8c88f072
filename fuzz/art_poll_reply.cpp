// ArtPollReply into the real window, through its receive dispatch, on an empty node table. The
// table is checked against the byte layout alone: a reply with the Art-Net ID that carries its
// MAC (207 bytes or more) adds exactly one node, with that MAC and the IP of bytes 10..13, to
// the table, the tree and the MAC list; anything else adds none. The name shown holds no
// control, line separator or bidirectional override. The parser's fields are checked too.

#include "FuzzCheck.h"
#include "FuzzWindow.h"
#include "artnet/NodePage.h"
#include "artnet/NodeProtocol.h"

#include <QComboBox>
#include <QTreeWidget>

#include <cstring>

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
constexpr std::size_t kMacOffset = 201;
constexpr std::size_t kIpOffset = 10;
constexpr std::size_t kLongNameOffset = 44;
constexpr std::size_t kLongNameSize = 64;

bool Shown(char32_t c) {
    return c >= 0x20 && (c < 0x7F || c > 0x9F) && c != 0x2028 && c != 0x2029 &&
           (c < 0x202A || c > 0x202E) && (c < 0x2066 || c > 0x2069);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> d = fuzzcheck::Bytes(data, size);

    // The parser alone: never past the datagram, the name at most its field, up to its zero.
    const artnet::PollReply reply = artnet::ParsePollReply(d);
    FUZZ_CHECK(reply.complete == (d.size() >= artnet::kPollReplyMinimum));
    // The MAC is read only from a reply long enough to carry it (older revisions end before).
    const bool carriesMac = d.size() >= artnet::kPollReplyWithMac;
    const auto macByte = [&](std::size_t i) -> std::uint8_t {
        return carriesMac ? At(d, kMacOffset + i) : 0;
    };
    for (std::size_t i = 0; i < 6; ++i)
        FUZZ_CHECK(reply.mac[i] == macByte(i));
    FUZZ_CHECK(reply.longName.size() <= kLongNameSize);
    FUZZ_CHECK(kLongNameOffset + reply.longName.size() <= std::max(d.size(), kLongNameOffset));
    FUZZ_CHECK(reply.longName.find('\0') == std::string::npos);

    TForm1& window = fuzzwindow::Window();
    NodePage& nodes = window.nodes();
    if (nodes.NodeCount() > 0)
        nodes.SpeedButton3Click(); // "清除": the table starts empty
    if (!fuzzwindow::Deliver(d))
        return 0;

    const bool pollReply = d.size() >= artnet::kPollReplyMinimum &&
                           std::memcmp(d.data(), "Art-Net", 8) == 0 && d[8] == 0x00 && d[9] == 0x21;
    FUZZ_CHECK(nodes.NodeCount() == (pollReply ? 1 : 0));
    FUZZ_CHECK(window.TreeView1->topLevelItemCount() == nodes.NodeCount());
    FUZZ_CHECK(window.ComboBox_MAC->count() == nodes.NodeCount());
    if (!pollReply)
        return 0;
    const artnet::NodeEntry& node = nodes.NodeTable()[0];
    for (std::size_t i = 0; i < 6; ++i)
        FUZZ_CHECK(node.mac[i] == macByte(i));
    for (std::size_t i = 0; i < 4; ++i)
        FUZZ_CHECK(node.ip[i] == d[kIpOffset + i]);
    const QTreeWidgetItem* item = window.TreeView1->topLevelItem(0);
    for (int column = 0; column < item->columnCount(); ++column)
        for (const char32_t c : item->text(column).toUcs4())
            FUZZ_CHECK(Shown(c));
    return 0;
}
