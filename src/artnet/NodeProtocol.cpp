/*
 * Builds and parses the Art-Net packets the node page exchanges (ArtPoll, ArtAddress, ArtIpProg
 * and their replies), formats addresses as text, and keeps the table that poll replies are merged
 * into. Each builder writes into a caller's buffer after BeginPacket and returns the packet length
 * to send. Each parser reads through At, which gives 0 past the datagram's end, so a short
 * datagram yields zeros plus a `complete` flag instead of an out-of-range read. NodeTable::Apply
 * finds or adds a node by MAC and spreads each bind's ports over the node's four shown ports.
 */
#include "artnet/NodeProtocol.h"

#include "artnet/ArtNetPacket.h"

#include <algorithm>
#include <charconv>

namespace artnet {

namespace {

// ArtPoll.
constexpr std::size_t kPollFlags = 12;
// Written big-endian as 0x7FFF, the highest 15-bit port-address.
constexpr std::size_t kPollTargetTop = 14;
constexpr std::uint8_t kPollFlagsValue = 0x02;

// ArtPollReply.
constexpr std::size_t kReplyIp = 10;
// One byte each; PollReply::PortAddress masks them to 7 and 4 bits.
constexpr std::size_t kReplyNetSwitch = 18;
constexpr std::size_t kReplySubSwitch = 19;
constexpr std::size_t kReplyLongName = 44;
constexpr std::size_t kReplyLongNameSize = 64;
constexpr std::size_t kReplyNumPortsLo = 173;
constexpr std::size_t kReplyPortTypes = 174;
constexpr std::size_t kReplySwOut = 190;
constexpr std::size_t kReplyStyle = 200;
constexpr std::size_t kReplyMac = 201;
constexpr std::size_t kReplyBindIndex = 211;

// ArtAddress.
constexpr std::size_t kAddressNetSwitch = 12;
constexpr std::size_t kAddressBindIndex = 13;
constexpr std::size_t kAddressSwIn = 96;
constexpr std::size_t kAddressSwOut = 100;
constexpr std::size_t kAddressSubSwitch = 104;
constexpr std::size_t kAddressAcnPriority = 105;
constexpr std::uint8_t kNoChange = 0x7F; // a switch byte of 0x00 would reset it instead
constexpr std::uint8_t kPriorityNoChange = 255;
// ORed into every switch byte that is to be set; bytes left at kNoChange are not touched.
constexpr std::uint8_t kProgram = 0x80;

// ArtIpProg and ArtIpProgReply.
constexpr std::size_t kIpProgCommand = 14;
constexpr std::size_t kIpProgIp = 16;
constexpr std::size_t kIpProgMask = 20;
constexpr std::size_t kIpProgGateway = 26;
constexpr std::uint8_t kIpProgWrite = 0x96; // enable, gateway, address, mask
constexpr std::size_t kIpReplyIp = 16;
constexpr std::size_t kIpReplyMask = 20;
constexpr std::size_t kIpReplyStatus = 26;
constexpr std::size_t kIpReplyGateway = 28;

// Any offset at or past the end reads as 0, so every field of a truncated datagram is defined.
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}

template <std::size_t N>
std::array<std::uint8_t, N> BytesAt(std::span<const std::uint8_t> d, std::size_t offset) {
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = At(d, offset + i);
    return bytes;
}

// No bounds check: the buffer must hold offset + 4 bytes, which the fixed packet lengths provide.
void PutIpv4(std::span<std::uint8_t> buffer, std::size_t offset, const Ipv4& ip) {
    std::copy(ip.begin(), ip.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

std::size_t BuildArtPoll(std::span<std::uint8_t> buffer) {
    BeginPacket(buffer, kArtPollLength, OpPoll);
    buffer[kPollFlags] = kPollFlagsValue;
    WriteU16BigEndian(buffer, kPollTargetTop, 0x7FFF);
    return kArtPollLength;
}

// Every switch is left at kNoChange and the priority at 255, so the node only answers; bind index
// 1 addresses its root.
std::size_t BuildArtAddressRead(std::span<std::uint8_t> buffer) {
    BeginPacket(buffer, kArtAddressLength, OpAddress);
    buffer[kAddressNetSwitch] = kNoChange;
    buffer[kAddressBindIndex] = 1;
    for (std::size_t p = 0; p < 4; ++p) {
        buffer[kAddressSwIn + p] = kNoChange;
        buffer[kAddressSwOut + p] = kNoChange;
    }
    buffer[kAddressSubSwitch] = kNoChange;
    buffer[kAddressAcnPriority] = kPriorityNoChange;
    return kArtAddressLength;
}

// Net and Sub-Net come from the first given output only; later outputs set just their low nibble.
// Universe 0x1234 as first output gives Net 0x92, Sub-Net 0x83 and SwOut 0x84.
std::size_t BuildArtAddressWrite(std::span<std::uint8_t> buffer, std::uint8_t bindIndex,
                                 const std::array<std::optional<std::int32_t>, 4>& outputs) {
    BuildArtAddressRead(buffer);
    buffer[kAddressBindIndex] = bindIndex;
    bool first = true;
    for (std::size_t s = 0; s < 4; ++s) {
        if (!outputs[s])
            continue;
        // Values outside 0..32767 are pinned to the 15-bit port-address range, so -5 writes
        // universe 0.
        const std::int32_t u = std::clamp(*outputs[s], 0, 32767);
        if (first) {
            buffer[kAddressNetSwitch] = static_cast<std::uint8_t>((u >> 8) | kProgram);
            buffer[kAddressSubSwitch] = static_cast<std::uint8_t>(((u >> 4) & 0x0F) | kProgram);
            first = false;
        }
        buffer[kAddressSwOut + s] = static_cast<std::uint8_t>((u & 0x0F) | kProgram);
    }
    return kArtAddressLength;
}

// Only the header is written, so the command byte stays 0 and the node just replies with its
// settings.
std::size_t BuildArtIpProgRead(std::span<std::uint8_t> buffer) {
    BeginPacket(buffer, kArtIpProgLength, OpIpProg);
    return kArtIpProgLength;
}

std::size_t BuildArtIpProgWrite(std::span<std::uint8_t> buffer, const Ipv4& ip, const Ipv4& mask,
                                const Ipv4& gateway, int dhcpIndex) {
    BeginPacket(buffer, kArtIpProgLength, OpIpProg);
    PutIpv4(buffer, kIpProgIp, ip);
    PutIpv4(buffer, kIpProgMask, mask);
    PutIpv4(buffer, kIpProgGateway, gateway);
    // dhcpIndex is pinned to 0 or 1 and lands in bit 6: index 1 gives 0x96 | 0x40 = 0xD6.
    buffer[kIpProgCommand] =
        static_cast<std::uint8_t>(kIpProgWrite | (std::clamp(dhcpIndex, 0, 1) << 6));
    return kArtIpProgLength;
}

// Example: Net 0x85, Sub-Net 0x13 and SwOut 0x27 give 0x5 << 8 | 0x3 << 4 | 0x7 = 0x537. An
// out-of-range port throws through at().
std::uint32_t PollReply::PortAddress(int port) const {
    // Net is 7 bits and Sub-Net 4: the spare bits of a reply must not widen the port-address
    // past 15 bits.
    return (std::uint32_t{netSwitch & 0x7Fu} << 8) | (std::uint32_t{subSwitch & 0x0Fu} << 4) |
           (swOut.at(static_cast<std::size_t>(port)) & 0x0Fu);
}

// The MAC is read only when the datagram is long enough to hold it; otherwise it keeps its
// default, which makes NodeTable::Find match by IP too.
PollReply ParsePollReply(std::span<const std::uint8_t> d) {
    PollReply r;
    r.opcode = ReadOpCode(d);
    r.complete = d.size() >= kPollReplyMinimum;
    r.ip = BytesAt<4>(d, kReplyIp);
    r.netSwitch = At(d, kReplyNetSwitch);
    r.subSwitch = At(d, kReplySubSwitch);
    // The name stops at the first NUL, after 64 bytes, or at the datagram's end, whichever comes
    // first.
    for (std::size_t i = 0; i < kReplyLongNameSize && kReplyLongName + i < d.size(); ++i) {
        const std::uint8_t c = d[kReplyLongName + i];
        if (c == 0)
            break;
        r.longName.push_back(static_cast<char>(c)); // shown through NodeNameText
    }
    r.numPorts = At(d, kReplyNumPortsLo);
    r.portTypes = BytesAt<4>(d, kReplyPortTypes);
    r.swOut = BytesAt<4>(d, kReplySwOut);
    r.style = At(d, kReplyStyle);
    if (d.size() >= kPollReplyWithMac)
        r.mac = BytesAt<6>(d, kReplyMac);
    r.bindIndex = At(d, kReplyBindIndex);
    return r;
}

// Same scheme as ParsePollReply: fields past the end read as 0 and `complete` tells whether the
// reply had its full length.
IpProgReply ParseIpProgReply(std::span<const std::uint8_t> d) {
    IpProgReply r;
    r.opcode = ReadOpCode(d);
    r.complete = d.size() >= kIpProgReplyMinimum;
    r.ip = BytesAt<4>(d, kIpReplyIp);
    r.mask = BytesAt<4>(d, kIpReplyMask);
    r.status = At(d, kIpReplyStatus);
    r.gateway = BytesAt<4>(d, kIpReplyGateway);
    return r;
}

std::optional<Ipv4> ParseDottedIpv4(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    Ipv4 ip{};
    for (std::size_t part = 0; part < 4; ++part) {
        // The first three parts end at a dot; the fourth takes all the rest.
        const std::size_t end = part < 3 ? text.find('.') : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view digits = text.substr(0, end);
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        unsigned value = 0;
        // Cannot fail here: the text is one to three checked digits.
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (value > 255)
            return std::nullopt;
        ip[part] = static_cast<std::uint8_t>(value);
        text.remove_prefix(part < 3 ? end + 1 : end);
    }
    return ip;
}

std::string IpText(const Ipv4& ip) {
    return std::to_string(ip[0]) + '.' + std::to_string(ip[1]) + '.' + std::to_string(ip[2]) + '.' +
           std::to_string(ip[3]);
}

// Drops the ':' that MacText always puts after the last byte.
std::string PlainMacText(const Mac& mac) {
    std::string text = MacText(mac);
    text.pop_back();
    return text;
}

// Each byte becomes two upper-case hex digits and a colon, six bytes making 18 characters
// including the trailing colon.
std::string MacText(const Mac& mac) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(18);
    for (std::uint8_t b : mac) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 0x0F]);
        text.push_back(':');
    }
    return text;
}

std::string NodeText(int index, const std::string& ipText, const std::string& longName,
                     const std::string& macText) {
    return std::to_string(index) + '[' + ipText + ']' + longName + "MAC:" + macText;
}

// Numbered from one: index 0 is listed as "No.1-" plus the MAC text.
std::string MacListItem(int index, const std::string& macText) {
    return "No." + std::to_string(index + 1) + '-' + macText;
}

// A default MAC identifies nothing alone, so such replies also need the same IP; this keeps
// several MAC-less nodes apart.
int NodeTable::Find(const Mac& mac, const Ipv4& ip) const {
    const bool noMac = mac == Mac{};
    for (int i = 0; i < count_; ++i) {
        const NodeEntry& e = entries_[static_cast<std::size_t>(i)];
        if (e.mac == mac && (!noMac || e.ip == ip))
            return i;
    }
    return -1;
}

// Returns -1 when the table is full, else the new entry's index.
int NodeTable::Add(const NodeEntry& entry) {
    if (Full())
        return -1;
    entries_[static_cast<std::size_t>(count_)] = entry;
    return count_++;
}

// `index` stays -1 when the node is new and the table is full; the entry is then left unchanged.
NodeTable::Applied NodeTable::Apply(const PollReply& reply) {
    Applied applied;
    applied.index = Find(reply.mac, reply.ip);
    if (applied.index < 0) {
        NodeEntry entry;
        entry.mac = reply.mac;
        entry.ip = reply.ip;
        applied.index = Add(entry);
        if (applied.index < 0)
            return applied;
        applied.added = true;
    }
    NodeEntry& e = entries_[static_cast<std::size_t>(applied.index)];
    // Kept so the caller can see a node that changed its IP; for a new entry it already equals the
    // reply's IP.
    applied.previousIp = e.ip;
    e.ip = reply.ip;
    // BindIndex 0 comes from nodes older than binding: it is their root.
    const std::size_t bind = reply.bindIndex == 0 ? 1 : reply.bindIndex;
    // NumPorts 0 is a device without DMX ports (a console, a visualiser).
    const std::size_t ports = std::min<std::size_t>(reply.numPorts, 4);
    // Only the root bind sets the port count, style and name, so replies of later binds do not
    // overwrite them.
    if (bind == 1) {
        e.rootPorts = static_cast<std::uint8_t>(ports);
        e.style = reply.style;
        e.longName = reply.longName;
    }
    // Bind b describes ports (b - 1) * NumPorts on; past port D they are not shown.
    for (std::size_t s = 0; s < ports; ++s) {
        // Bind 2 with two ports fills ports 2 and 3; bind 3 with two ports would start at 4 and
        // stops at once.
        const std::size_t port = (bind - 1) * ports + s;
        if (port >= 4)
            break;
        e.universe[port] = static_cast<std::uint16_t>(reply.PortAddress(static_cast<int>(s)));
        // The high bit of the port type marks an output port.
        e.output[port] = (reply.portTypes[s] & 0x80) != 0;
        e.bind[port] = static_cast<std::uint8_t>(bind);
        e.slot[port] = static_cast<std::uint8_t>(s);
    }
    return applied;
}

// True only for style 0 with at least one port reported by some bind.
bool NodeEntry::Addressable() const {
    return style == 0 && std::any_of(bind.begin(), bind.end(), [](auto b) { return b != 0; });
}

// Binds {1,1,2,0} give true; {0,3,3,0} give false, since unreported ports (bind 0) are skipped.
bool NodeEntry::PortsInSeveralBinds() const {
    std::uint8_t first = 0;
    for (const std::uint8_t b : bind) {
        if (b == 0)
            continue;
        if (first != 0 && b != first)
            return true;
        first = b;
    }
    return false;
}

const char* StyleText(std::uint8_t style) {
    static constexpr const char* kStyles[] = {"node",          "console",
                                              "media server",  "network router",
                                              "backup device", "configuration tool",
                                              "visualiser"};
    // Styles past the known list get a generic text instead of an out-of-range read.
    return style < std::size(kStyles) ? kStyles[style] : "device of an unknown kind";
}

std::vector<int> NodeTable::UsingIp(const Ipv4& ip) const {
    std::vector<int> users;
    for (int i = 0; i < count_; ++i)
        if (entries_[static_cast<std::size_t>(i)].ip == ip)
            users.push_back(i);
    return users;
}

// The entry's own index is removed, so an empty result means no other node uses its IP.
std::vector<int> NodeTable::SharingIp(int index) const {
    std::vector<int> others = UsingIp((*this)[index].ip);
    std::erase(others, index);
    return others;
}

// Only the MACs of used entries are reset; Add later overwrites each whole entry anyway.
void NodeTable::Clear() {
    for (int i = 0; i < count_; ++i)
        entries_[static_cast<std::size_t>(i)].mac = {};
    count_ = 0;
}

} // namespace artnet
