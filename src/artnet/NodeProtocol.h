#pragma once
// Node discovery and addressing on the wire: ArtPoll, ArtPollReply, ArtAddress, ArtIpProg and
// ArtIpProgReply, the node table and the texts built from a reply. Plain C++, no Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace artnet {

using Ipv4 = std::array<std::uint8_t, 4>; // first octet first
using Mac = std::array<std::uint8_t, 6>;

inline constexpr std::size_t kArtPollLength = 18;
inline constexpr std::size_t kArtAddressLength = 107; // up to Command, nothing after
inline constexpr std::size_t kArtIpProgLength = 34;

// ArtPoll: Flags 0x02 (reply on change; no diagnostics, which the tool has no use for),
// TargetPortAddressTop 0x7FFF.
std::size_t BuildArtPoll(std::span<std::uint8_t> buffer);

// ArtAddress with AcnPriority 255 (leave alone). Read: BindIndex 1, every switch 0x7F (leave
// alone; 0x00 would reset it). Write: one bind of a node; `outputs[s]` is the universe for
// the port in place s of that bind's reply, or nullopt to leave it. Net and Sub-Net come from
// the first universe given (a bind's ports share them); SwOut bytes of the given ports have
// bit 7 set; every other switch, and every SwIn, is 0x7F.
std::size_t BuildArtAddressRead(std::span<std::uint8_t> buffer);
std::size_t BuildArtAddressWrite(std::span<std::uint8_t> buffer, std::uint8_t bindIndex,
                                 const std::array<std::optional<std::int32_t>, 4>& outputs);

// ArtIpProg. Read: Command 0 (the node answers with its settings). Write: Command 0x96
// (program address, mask, gateway) plus 0x40 when DHCP is chosen (dhcpIndex 1).
std::size_t BuildArtIpProgRead(std::span<std::uint8_t> buffer);
std::size_t BuildArtIpProgWrite(std::span<std::uint8_t> buffer, const Ipv4& ip, const Ipv4& mask,
                                const Ipv4& gateway, int dhcpIndex);

struct PollReply {
    std::uint16_t opcode = 0;
    bool complete = false; // long enough to be read (198 bytes, older revisions end there)
    Ipv4 ip{};
    std::uint8_t netSwitch = 0;
    std::uint8_t subSwitch = 0;
    std::string longName;      // bytes up to the first zero, at most 64; shown via NodeNameText
    std::uint8_t numPorts = 0; // NumPorts low byte: ports this reply describes
    std::array<std::uint8_t, 4> portTypes{}; // bit 7: the port outputs DMX
    std::array<std::uint8_t, 4> swOut{};
    std::uint8_t style = 0; // 0 a node; a console, media server, visualiser, ... otherwise
    Mac mac{};
    std::uint8_t bindIndex = 0;

    // (NetSwitch << 8) | (SubSwitch << 4) | (SwOut[p] & 0x0F); Net and Sub-Net unmasked.
    std::uint32_t PortAddress(int port) const;
};
inline constexpr std::size_t kPollReplyMinimum = 198;
// A reply that ends before its MAC reads MAC 00:00:00:00:00:00 and is told apart by its IP.
inline constexpr std::size_t kPollReplyWithMac = 207;

// Fields beyond the datagram's end read as zero.
PollReply ParsePollReply(std::span<const std::uint8_t> datagram);

struct IpProgReply {
    std::uint16_t opcode = 0;
    bool complete = false; // long enough to carry the gateway (32 bytes)
    Ipv4 ip{};
    Ipv4 mask{};
    Ipv4 gateway{};
    std::uint8_t status = 0;
    bool Dhcp() const { return (status & 0x40) != 0; }
};
inline constexpr std::size_t kIpProgReplyMinimum = 32;

IpProgReply ParseIpProgReply(std::span<const std::uint8_t> datagram);

// Four decimal numbers 0..255 joined by dots, nothing else (outer spaces allowed).
std::optional<Ipv4> ParseDottedIpv4(std::string_view text);

std::string IpText(const Ipv4& ip);
std::string MacText(const Mac& mac);      // "00:1A:2B:3C:4D:5E:" (ends with a colon)
std::string PlainMacText(const Mac& mac); // "00:1A:2B:3C:4D:5E", for log lines
// index "[" ip "]" LongName "MAC:" mac
std::string NodeText(int index, const std::string& ipText, const std::string& longName,
                     const std::string& macText);
// "No." index+1 "-" mac
std::string MacListItem(int index, const std::string& macText);

struct NodeEntry {
    Mac mac{}; // all zero for nodes that report no MAC: such nodes are told apart by `ip`
    Ipv4 ip{};
    // Ports A..D as the node last reported them: from its root reply (BindIndex 0 or 1) and,
    // for nodes that describe one port per reply, from its replies with BindIndex 2..4.
    std::array<std::uint16_t, 4> universe{};
    std::array<bool, 4> output{}; // the port outputs DMX (PortTypes bit 7)
    // The BindIndex of the reply that described port p (0: no reply did) and the port's
    // place in it: an ArtAddress for the port goes to that bind, its SwOut at that place.
    std::array<std::uint8_t, 4> bind{};
    std::array<std::uint8_t, 4> slot{};
    std::uint8_t rootPorts = 0; // ports the root reply described; 0 before it came
    std::uint8_t style = 0;     // from the root reply
    std::string longName{};     // from the root reply, as received (shown via NodeNameText)

    bool Reported(int port) const { return bind.at(static_cast<std::size_t>(port)) != 0; }
    // A node (Style 0) that reported at least one port: only such a one is addressed.
    bool Addressable() const;
    // Ports of different binds: each has its own Net and Sub-Net.
    bool PortsInSeveralBinds() const;
};

// ArtPollReply Style in words ("console", "media server", ...); "node" for 0.
const char* StyleText(std::uint8_t style);

// Up to 256 nodes in the order of the node tree and the MAC list. A node is its MAC address,
// or, for nodes reporting MAC 00:00:00:00:00:00, its IP address; each of its replies updates
// the ports its BindIndex describes: bind b holds ports (b-1)*NumPortsLo and on.
class NodeTable {
public:
    static constexpr int kCapacity = 256;

    std::int32_t NodeCount() const { return count_; }
    bool Full() const { return count_ >= kCapacity; }
    const NodeEntry& operator[](int index) const {
        return entries_.at(static_cast<std::size_t>(index));
    }
    NodeEntry& operator[](int index) { return entries_.at(static_cast<std::size_t>(index)); }

    int Find(const Mac& mac, const Ipv4& ip) const; // index, or -1
    // Appends an entry; -1 when the table is full (nothing is written).
    int Add(const NodeEntry& entry);

    struct Applied {
        int index = -1; // -1: a new node and the table is full
        bool added = false;
        Ipv4 previousIp{}; // of a known node, before this reply
    };
    // Adds the reply's node or updates it: its address, and the ports the reply describes.
    Applied Apply(const PollReply& reply);

    // The other nodes that use entry `index`'s IP address.
    std::vector<int> SharingIp(int index) const;
    std::vector<int> UsingIp(const Ipv4& ip) const;

    // Zeroes the MACs in use and empties the table.
    void Clear();

private:
    std::array<NodeEntry, kCapacity> entries_{};
    std::int32_t count_ = 0;
};

} // namespace artnet
