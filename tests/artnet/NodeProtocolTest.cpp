// Byte tables of the discovery and addressing packets, the reply parsers and the node table.

#include "artnet/NodeProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace artnet;
using Bytes = std::vector<std::uint8_t>;

// One expected field: its bytes at an offset, with a name printed on mismatch.
struct Row {
    std::size_t offset;
    Bytes bytes;
    const char* field;
};

// Checks every row, and that every byte of the packet not named by a row is zero.
void ExpectPacket(const std::array<std::uint8_t, 530>& buffer, std::size_t length,
                  std::size_t expectedLength, const std::vector<Row>& rows) {
    // ASSERT stops on a wrong length so the loops below never walk a length the builder did not
    // write.
    ASSERT_EQ(length, expectedLength);
    // Marks the bytes covered by rows; each row must lie inside the expected length.
    std::vector<bool> named(length, false);
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.bytes.size(); ++i) {
            EXPECT_EQ(buffer[row.offset + i], row.bytes[i])
                << row.field << " byte " << row.offset + i;
            named[row.offset + i] = true;
        }
    }
    // Every byte no row names must be zero, which catches a builder that leaves the 0xEE fill from
    // DirtyBuffer in place.
    for (std::size_t i = 0; i < length; ++i) {
        if (!named[i]) {
            EXPECT_EQ(buffer[i], 0) << "byte " << i << " should be zero";
        }
    }
}

// The 8-byte ID: "Art-Net" and its terminating zero.
const Row kId{0, {'A', 'r', 't', '-', 'N', 'e', 't', 0}, "ID"};
// ProtVer 14, high byte first.
const Row kVersion{10, {0, 14}, "ProtVerHi, ProtVerLo"};

// A transmit buffer left dirty by an earlier, longer packet.
std::array<std::uint8_t, 530> DirtyBuffer() {
    std::array<std::uint8_t, 530> b{};
    // Filling with 0xEE forces every zero inside the packet to be written by the builder itself.
    b.fill(0xEE);
    return b;
}

TEST(NodeProtocol, ArtPollBytes) {
    auto b = DirtyBuffer();
    // The builder returns the number of bytes it wrote.
    const std::size_t n = BuildArtPoll(b);
    ExpectPacket(b, n, 18,
                 {kId,
                  {8, {0x00, 0x20}, "OpCode 0x2000 little-endian"},
                  kVersion,
                  {12, {0x02}, "Flags: reply on change, no diagnostics, not targeted"},
                  {13, {0x00}, "DiagPriority"},
                  {14, {0x7F, 0xFF}, "TargetPortAddressTop big-endian"},
                  {16, {0x00, 0x00}, "TargetPortAddressBottom"}});
    // Only the first 18 bytes are written; the rest of the buffer keeps its fill.
    EXPECT_EQ(b[18], 0xEE) << "bytes past the packet are left alone";
}

TEST(NodeProtocol, ArtAddressReadBytes) {
    auto b = DirtyBuffer();
    // A read is an ArtAddress that sets every switch to no change (0x7F) and AcnPriority to 0xFF,
    // so it changes nothing on the node.
    const std::size_t n = BuildArtAddressRead(b);
    ExpectPacket(b, n, 107,
                 {kId,
                  {8, {0x00, 0x60}, "OpCode 0x6000"},
                  kVersion,
                  {12, {0x7F}, "NetSwitch: no change"},
                  {13, {0x01}, "BindIndex"},
                  {96, {0x7F, 0x7F, 0x7F, 0x7F}, "SwIn: no change (0x00 would reset them)"},
                  {100, {0x7F, 0x7F, 0x7F, 0x7F}, "SwOut: no change"},
                  {104, {0x7F}, "SubSwitch: no change"},
                  {105, {0xFF}, "AcnPriority: no change"}});
}

TEST(NodeProtocol, ArtAddressWriteBytesForUniverses300To303) {
    auto b = DirtyBuffer();
    // 300 = 0x12C: Net 300 >> 8 = 1 gives 0x81, Sub-Net 0x12 & 0x0F = 2 gives 0x82, and low
    // nibbles C..F give 0x8C..0x8F. Bit 7 marks each value as one to apply.
    const std::size_t n = BuildArtAddressWrite(b, 1, {300, 301, 302, 303});
    ExpectPacket(b, n, 107,
                 {kId,
                  {8, {0x00, 0x60}, "OpCode 0x6000"},
                  kVersion,
                  {12, {0x81}, "NetSwitch: 300 >> 8 with bit 7"},
                  {13, {0x01}, "BindIndex"},
                  {96, {0x7F, 0x7F, 0x7F, 0x7F}, "SwIn: never changed by an output write"},
                  {100, {0x8C, 0x8D, 0x8E, 0x8F}, "SwOut: low nibbles with bit 7"},
                  {104, {0x82}, "SubSwitch: (300 >> 4) & 0x0F with bit 7"},
                  {105, {0xFF}, "AcnPriority: no change"},
                  {106, {0x00}, "Command: none"}});
}

TEST(NodeProtocol, ArtAddressWriteOfOneBindChangesOnlyItsPortsSwitches) {
    auto b = DirtyBuffer();
    // Port C of a node that reports one port per reply: bind 3, its port first in the reply.
    const std::size_t n =
        BuildArtAddressWrite(b, 3, {568, std::nullopt, std::nullopt, std::nullopt});
    ExpectPacket(b, n, 107,
                 {kId,
                  {8, {0x00, 0x60}, "OpCode 0x6000"},
                  kVersion,
                  {12, {0x82}, "NetSwitch: 568 >> 8 with bit 7"},
                  {13, {0x03}, "BindIndex of port C"},
                  {96, {0x7F, 0x7F, 0x7F, 0x7F}, "SwIn: no change"},
                  {100, {0x88, 0x7F, 0x7F, 0x7F}, "SwOut: its port only"},
                  {104, {0x83}, "SubSwitch: (568 >> 4) & 0x0F with bit 7"},
                  {105, {0xFF}, "AcnPriority: no change"}});
    // Two ports of a four-port reply, the others left as they are.
    BuildArtAddressWrite(b, 1, {std::nullopt, 21, std::nullopt, 23});
    EXPECT_EQ(b[12], 0x80);
    EXPECT_EQ(b[104], 0x81);
    EXPECT_EQ(std::vector<int>(b.begin() + 100, b.begin() + 104),
              (std::vector<int>{0x7F, 0x85, 0x7F, 0x87}));
}

TEST(NodeProtocol, ArtIpProgBytes) {
    const Ipv4 ip{2, 168, 1, 168}, mask{255, 0, 0, 0}, gateway{2, 0, 0, 1};
    struct Case {
        const char* what;
        int dhcpIndex; // -1: read
        std::uint8_t command;
    };
    // A read writes only ID, opcode and version. Each write adds the command at 14, IP at 16, mask
    // at 20 and gateway at 26, all 34 bytes long.
    for (const Case& c :
         {Case{"read", -1, 0x00}, Case{"write static", 0, 0x96}, Case{"write DHCP", 1, 0xD6}}) {
        SCOPED_TRACE(c.what);
        auto b = DirtyBuffer();
        // dhcpIndex -1 selects the read builder; 0 and 1 are passed on to the write as the DHCP
        // choice.
        const bool read = c.dhcpIndex < 0;
        const std::size_t n =
            read ? BuildArtIpProgRead(b) : BuildArtIpProgWrite(b, ip, mask, gateway, c.dhcpIndex);
        std::vector<Row> rows{kId, {8, {0x00, 0xF8}, "OpCode 0xF800"}, kVersion};
        if (!read) {
            rows.push_back({14, {c.command}, "Command"});
            rows.push_back({16, {2, 168, 1, 168}, "ProgIp, first octet first"});
            rows.push_back({20, {255, 0, 0, 0}, "ProgSm"});
            rows.push_back({26, {2, 0, 0, 1}, "ProgDg"});
        }
        ExpectPacket(b, n, 34, rows);
    }
}

// An ArtPollReply as a node sends it, with the fields the tool reads.
Bytes PollReplyBytes(std::size_t length = 239) {
    // Same layout as the page test's reply, with fixed values. SwOut 0x16 for port B checks that
    // only the low nibble counts.
    Bytes r(239, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, r.begin());
    r[8] = 0x00;
    r[9] = 0x21;
    const std::uint8_t ip[] = {10, 1, 2, 3};
    std::copy(ip, ip + 4, r.begin() + 10);
    r[18] = 1; // NetSwitch
    r[19] = 2; // SubSwitch
    const char name[] = "Stage left";
    std::copy(name, name + 10, r.begin() + 44);
    const std::uint8_t swOut[] = {0x05, 0x16, 0x07, 0x08};
    std::copy(swOut, swOut + 4, r.begin() + 190);
    const std::uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::copy(mac, mac + 6, r.begin() + 201);
    r[173] = 4; // NumPortsLo
    // BindIndex.
    r[211] = 3;
    r.resize(length);
    return r;
}

TEST(NodeProtocol, PollReplyFieldsAndPortAddresses) {
    const PollReply r = ParsePollReply(PollReplyBytes());
    EXPECT_EQ(r.opcode, 0x2100);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(IpText(r.ip), "10.1.2.3");
    EXPECT_EQ(r.longName, "Stage left");
    EXPECT_EQ(MacText(r.mac), "00:1A:2B:3C:4D:5E:");
    EXPECT_EQ(r.bindIndex, 3);
    EXPECT_EQ(r.PortAddress(0), 293u) << "1 * 256 + 2 * 16 + 5";
    EXPECT_EQ(r.PortAddress(1), 294u) << "only the low nibble of SwOut counts";

    // Setting the spare bits gives NetSwitch 0x81 and SubSwitch 0xF2, yet port A still resolves to
    // 293.
    Bytes spare = PollReplyBytes();
    spare[18] |= 0x80; // NetSwitch: Net is 7 bits
    spare[19] |= 0xF0; // SubSwitch: Sub-Net is 4 bits
    EXPECT_EQ(ParsePollReply(spare).PortAddress(0), 293u) << "spare bits never widen it";
}

TEST(NodeProtocol, PollReplyEdgesNeverReadPastTheDatagram) {
    // Name filling all 64 bytes, no terminator: cut at 64.
    Bytes full = PollReplyBytes();
    std::fill(full.begin() + 44, full.begin() + 108, 'N');
    EXPECT_EQ(ParsePollReply(full).longName, std::string(64, 'N'));

    // The parser keeps the bytes as sent; NodeNameText escapes them for display.
    Bytes control = PollReplyBytes();
    control[46] = '\n';
    EXPECT_EQ(ParsePollReply(control).longName, "St\nge left");

    // Cut inside the name: the name ends at the datagram's end and the MAC is missing.
    const Bytes cut = PollReplyBytes(50);
    const PollReply r = ParsePollReply(std::span(cut).first(50));
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.longName, "Stage ");
    EXPECT_EQ(r.mac, Mac{});

    // Old nodes end after the MAC: BindIndex reads zero.
    const Bytes old = PollReplyBytes(207);
    EXPECT_TRUE(ParsePollReply(old).complete);
    EXPECT_EQ(ParsePollReply(old).bindIndex, 0);
    EXPECT_NE(ParsePollReply(old).mac, Mac{});
    // Older revisions end at 198 to 206 bytes: read, without a MAC (not even part of one).
    for (const std::size_t length : {198u, 203u}) {
        const Bytes older = PollReplyBytes(length);
        const PollReply o = ParsePollReply(older);
        EXPECT_TRUE(o.complete) << length;
        EXPECT_EQ(o.mac, Mac{}) << length;
        EXPECT_EQ(o.PortAddress(0), 293u) << length;
    }
    // 197 bytes is below the minimum, and an empty datagram yields opcode 0.
    EXPECT_FALSE(ParsePollReply(PollReplyBytes(197)).complete);
    EXPECT_EQ(ParsePollReply(Bytes{}).opcode, 0);
}

TEST(NodeProtocol, IpProgReplyFields) {
    Bytes r(34, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, r.begin());
    r[9] = 0xF9;
    // Each row holds an offset followed by four bytes to copy there.
    const std::uint8_t fields[][5] = {{16, 10, 0, 0, 7}, {20, 255, 255, 0, 0}, {28, 10, 0, 0, 1}};
    for (const auto& f : fields)
        std::copy(f + 1, f + 5, r.begin() + f[0]);
    r[26] = 0x40;
    const IpProgReply reply = ParseIpProgReply(r);
    EXPECT_EQ(reply.opcode, 0xF900);
    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(IpText(reply.ip), "10.0.0.7");
    EXPECT_EQ(IpText(reply.mask), "255.255.0.0");
    EXPECT_EQ(IpText(reply.gateway), "10.0.0.1");
    EXPECT_TRUE(reply.Dhcp());
    // 31 bytes end inside the gateway at 28..31, so the reply is incomplete.
    EXPECT_FALSE(ParseIpProgReply(std::span(r).first(31)).complete);
}

// Surrounding spaces are ignored and a leading zero is accepted within three digits, but a
// four-digit octet is refused. Each octet must be 0..255 and there must be exactly four non-empty
// parts.
TEST(NodeProtocol, DottedIpv4) {
    const struct {
        const char* text;
        std::optional<Ipv4> ip;
    } cases[] = {
        {"2.168.1.168", Ipv4{2, 168, 1, 168}},
        {" 10.0.0.1 ", Ipv4{10, 0, 0, 1}},
        {"255.255.255.255", Ipv4{255, 255, 255, 255}},
        {"010.0.0.1", Ipv4{10, 0, 0, 1}},
        {"256.0.0.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1.2.3.", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1.2.3.4x", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDottedIpv4(c.text), c.ip) << '"' << c.text << '"';
}

TEST(NodeProtocol, NodeAndMacListTexts) {
    const std::string mac = MacText({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    // Node text is the index, the IP in brackets, the name, then "MAC:" and the MAC. The MAC list
    // numbers its items from 1.
    EXPECT_EQ(NodeText(0, "10.1.2.3", "Stage left", mac),
              "0[10.1.2.3]Stage leftMAC:00:1A:2B:3C:4D:5E:");
    EXPECT_EQ(MacListItem(0, mac), "No.1-00:1A:2B:3C:4D:5E:");
}

TEST(NodeProtocol, NodeTableRefusesThe257thNodeAndClearsItsKeys) {
    NodeTable table;
    // Add hands out indices in order, 0 to 255.
    for (int i = 0; i < NodeTable::kCapacity; ++i) {
        NodeEntry e;
        e.mac = {2, 0, 0, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
        ASSERT_EQ(table.Add(e), i);
    }
    NodeEntry extra;
    extra.mac = {9, 9, 9, 9, 9, 9};
    // When full, Add returns -1 and stores nothing, so Find cannot see the refused MAC.
    EXPECT_EQ(table.Add(extra), -1);
    EXPECT_EQ(table.NodeCount(), 256);
    EXPECT_EQ(table.Find(extra.mac, {}), -1);
    EXPECT_EQ(table.Find({2, 0, 0, 0, 0, 255}, {}), 255);

    // Clear empties the count and resets the entries, so slot 255's MAC is zero again and no
    // earlier key matches.
    table.Clear();
    EXPECT_EQ(table.NodeCount(), 0);
    EXPECT_EQ(table[255].mac, Mac{});
    EXPECT_EQ(table.Find({2, 0, 0, 0, 0, 0}, {}), -1) << "an empty table matches nothing";
}

// Every reply updates the ports it describes, of the node its MAC (or, without a MAC, its
// address) names.
TEST(NodeProtocol, NodeTableKeepsEachNodesLatestPorts) {
    struct Reply {
        Mac mac;
        Ipv4 ip;
        std::uint8_t bind, numPorts, sub;
        std::array<std::uint8_t, 4> swOut;
        std::uint8_t portTypes = 0x80; // every described port outputs
    };
    struct Case {
        const char* what;
        std::vector<Reply> replies;
        int nodes;
        std::array<std::uint16_t, 4> universes; // of the last reply's node
        std::array<bool, 4> outputs;
    };
    const Mac a{2, 0, 0, 0, 0, 1}, b{2, 0, 0, 0, 0, 2}, none{};
    const Ipv4 ipA{127, 0, 0, 2}, ipB{127, 0, 0, 3};
    // Worked numbers with Net 0: Sub-Net 2 and SwOut 12 give 32 + 12 = 44. With one port per
    // reply, bind 3 goes to port C (16 + 9 = 25), bind 1 to A (16) and bind 2 to B (16 + 5 = 21),
    // and D stays 0. A four-port reply under bind 2 leaves the root's 0..3 in place.
    const Case cases[] = {
        {"a later reply replaces the first one's ports",
         {{a, ipA, 1, 4, 0, {0, 1, 2, 3}}, {a, ipA, 1, 4, 2, {12, 13, 14, 15}}},
         1,
         {44, 45, 46, 47},
         {true, true, true, true}},
        {"BindIndex 0 is the root of an older node",
         {{a, ipA, 0, 4, 1, {0, 1, 2, 3}, 0}},
         1,
         {16, 17, 18, 19},
         {false, false, false, false}},
        {"two ports per reply: bind 2 holds ports C and D",
         {{a, ipA, 1, 2, 1, {0, 1, 0, 0}}, {a, ipA, 2, 2, 2, {4, 5, 0, 0}}},
         1,
         {16, 17, 36, 37},
         {true, true, true, true}},
        {"NumPorts 0 describes no port",
         {{a, ipA, 1, 0, 1, {0, 1, 2, 3}}},
         1,
         {0, 0, 0, 0},
         {false, false, false, false}},
        {"one port per reply: BindIndex 2..4 are ports B..D",
         {{a, ipA, 3, 1, 1, {9, 0, 0, 0}},
          {a, ipA, 1, 1, 1, {0, 0, 0, 0}},
          {a, ipA, 2, 1, 1, {5, 0, 0, 0}}},
         1,
         {16, 21, 25, 0},
         {true, true, true, false}},
        {"a four-port root keeps ports B..D from its second bind",
         {{a, ipA, 1, 4, 0, {0, 1, 2, 3}}, {a, ipA, 2, 4, 1, {4, 5, 6, 7}}},
         1,
         {0, 1, 2, 3},
         {true, true, true, true}},
        {"MAC 0 nodes on two addresses are two nodes",
         {{none, ipA, 1, 4, 0, {0, 1, 2, 3}}, {none, ipB, 1, 4, 1, {0, 1, 2, 3}}},
         2,
         {16, 17, 18, 19},
         {true, true, true, true}},
        {"a MAC 0 node's binds stay one node",
         {{none, ipA, 1, 1, 0, {1, 0, 0, 0}}, {none, ipA, 2, 1, 0, {2, 0, 0, 0}}},
         1,
         {1, 2, 0, 0},
         {true, true, false, false}},
        {"two MACs on one address are two nodes",
         {{a, ipA, 1, 4, 0, {0, 1, 2, 3}}, {b, ipA, 1, 4, 3, {0, 1, 2, 3}}},
         2,
         {48, 49, 50, 51},
         {true, true, true, true}},
    };
    // A fresh table per case; the index from the last Apply names the node whose ports are
    // checked.
    for (const Case& c : cases) {
        NodeTable table;
        NodeTable::Applied last;
        for (const Reply& r : c.replies) {
            PollReply reply;
            reply.opcode = 0x2100;
            reply.complete = true;
            reply.mac = r.mac;
            reply.ip = r.ip;
            reply.bindIndex = r.bind;
            reply.numPorts = r.numPorts;
            reply.subSwitch = r.sub;
            reply.swOut = r.swOut;
            reply.portTypes.fill(r.portTypes);
            last = table.Apply(reply);
        }
        EXPECT_EQ(table.NodeCount(), c.nodes) << c.what;
        // A negative index would mean the last reply was not stored, so the checks below stop
        // there.
        ASSERT_GE(last.index, 0) << c.what;
        EXPECT_EQ(table[last.index].universe, c.universes) << c.what;
        EXPECT_EQ(table[last.index].output, c.outputs) << c.what;
    }
}

// Which replies make a node that ArtAddress may write, and to which bind each port goes.
TEST(NodeProtocol, OnlyANodeWithPortsIsAddressedEachPortThroughItsBind) {
    struct Case {
        const char* what;
        std::uint8_t style, numPorts;
        // bind and slot give, for ports A to D, the BindIndex of the reply that carries each port
        // and its position within that reply.
        std::vector<std::uint8_t> binds; // one reply per bind
        bool addressable, severalBinds;
        std::array<std::uint8_t, 4> bind, slot;
    } cases[] = {
        {"four ports in one reply", 0, 4, {1}, true, false, {1, 1, 1, 1}, {0, 1, 2, 3}},
        {"one port per reply", 0, 1, {1, 2, 3, 4}, true, true, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"two ports per reply", 0, 2, {1, 2}, true, true, {1, 1, 2, 2}, {0, 1, 0, 1}},
        {"no ports", 0, 0, {1}, false, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"a console with ports", 1, 4, {1}, false, false, {1, 1, 1, 1}, {0, 1, 2, 3}},
        {"a visualiser", 6, 1, {1}, false, false, {1, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        NodeTable table;
        // Every reply carries the same MAC and address, so all of them refer to one node.
        for (const std::uint8_t b : c.binds) {
            PollReply reply;
            reply.mac = {2, 0, 0, 0, 0, 1};
            reply.ip = {127, 0, 0, 2};
            reply.bindIndex = b;
            reply.numPorts = c.numPorts;
            reply.style = c.style;
            table.Apply(reply);
        }
        ASSERT_EQ(table.NodeCount(), 1) << c.what;
        EXPECT_EQ(table[0].Addressable(), c.addressable) << c.what;
        EXPECT_EQ(table[0].PortsInSeveralBinds(), c.severalBinds) << c.what;
        EXPECT_EQ(table[0].bind, c.bind) << c.what;
        EXPECT_EQ(table[0].slot, c.slot) << c.what;
    }
}

// Apply returns the node's previous address, and the table can list the other nodes on an address
// or all nodes using one.
TEST(NodeProtocol, NodeTableNamesTheNodesSharingAnAddress) {
    NodeTable table;
    PollReply reply;
    reply.complete = true;
    const auto add = [&](std::uint8_t macByte, std::uint8_t ipByte) {
        reply.mac = {2, 0, 0, 0, 0, macByte};
        reply.ip = {127, 0, 0, ipByte};
        return table.Apply(reply);
    };
    add(1, 9);
    add(2, 8);
    EXPECT_TRUE(table.SharingIp(0).empty());
    // The node moves from .8 onto .9, so each of the two now names the other as sharing its
    // address.
    const NodeTable::Applied moved = add(2, 9);
    EXPECT_EQ(moved.previousIp, (Ipv4{127, 0, 0, 8}));
    EXPECT_EQ(table.SharingIp(0), std::vector<int>{1});
    EXPECT_EQ(table.SharingIp(1), std::vector<int>{0});
    add(3, 9);
    // UsingIp lists every node on the address, in index order.
    EXPECT_EQ(table.UsingIp({127, 0, 0, 9}), (std::vector<int>{0, 1, 2}));
}

} // namespace
