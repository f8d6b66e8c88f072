/*
 * Builds and applies the Art-Net packets that a simulated node answers with, and registers the
 * handlers that tie them to a SimNode. InstallArtNetNode registers one handler per opcode
 * (ArtPoll, ArtAddress, ArtIpProg, ArtDmx); each handler edits the node's NodeState through the
 * Apply and Record functions and answers with packets from the Build functions. Every change is
 * judged against a copy of the state taken before the handler edits it: a difference makes
 * AnnounceChange send fresh ArtPollReplies to the remembered pollers. A node flagged standard
 * differs from a NOVAGATE node in how it reports its ports and how ArtAddress maps onto them.
 */
#include "sim/ArtNetNodeBehaviour.h"

#include "sim/NodeSimulator.h"
#include "sim/SimWire.h"

#include <algorithm>

namespace sim {

using namespace wire;

namespace {

// ArtPollReply offsets.
constexpr std::size_t kReplyIp = 10, kReplyPort = 14, kReplyVersion = 16, kReplyNet = 18,
                      kReplySub = 19, kReplyOem = 20, kReplyStatus1 = 23, kReplyEsta = 24,
                      kReplyShortName = 26, kReplyLongName = 44, kReplyNodeReport = 108,
                      kReplyNumPorts = 172, kReplyPortTypes = 174, kReplyGoodInput = 178,
                      kReplyGoodOutput = 182, kReplySwIn = 186, kReplySwOut = 190,
                      kReplyStyle = 200, kReplyMac = 201, kReplyBindIp = 207, kReplyBindIndex = 211,
                      kReplyStatus2 = 212;

// ArtAddress offsets.
constexpr std::size_t kAddrNet = 12, kAddrBindIndex = 13, kAddrShortName = 14, kAddrLongName = 32,
                      kAddrSwIn = 96, kAddrSwOut = 100, kAddrSub = 104, kAddrAcnPriority = 105;
// Priorities 0 to 200 are stored by ApplyAddress.
constexpr std::uint8_t kMaxAcnPriority = 200; // above: 255 means no change, the rest is invalid

// ArtIpProg / ArtIpProgReply offsets.
constexpr std::size_t kProgCommand = 14, kProgIp = 16, kProgMask = 20, kProgGatewayIn = 26,
                      kProgReplyStatus = 26, kProgGatewayOut = 28;

// Every port is reported as a DMX output; GoodInput marks input as disabled.
constexpr std::uint8_t kPortTypeDmxOutput = 0x80;

// One switch of ArtAddress: bit 7 programs the low bits, 0 resets, other values keep.
std::uint8_t Switch(std::uint8_t current, std::uint8_t factory, std::uint8_t wireValue,
                    std::uint8_t bits) {
    // Bit 7 set: the switch takes the masked low bits, e.g. wire 0x85 with bits 0x0F gives 5, and
    // 0x80 programs 0.
    if (wireValue & 0x80)
        return static_cast<std::uint8_t>(wireValue & bits);
    // A zero on the wire restores the factory value; any other value without bit 7 leaves the
    // switch as it is.
    if (wireValue == 0)
        return factory;
    return current;
}

void Put32(std::vector<std::uint8_t>& p, std::size_t offset, std::uint32_t v) {
    PutBigEndian32(p, offset, v);
}

} // namespace

// A negative port builds one reply for the whole node with all four ports and BindIndex 1; a port
// 0 to 3 builds a reply for that port alone, with BindIndex port + 1 and that port's own Net and
// Sub-Net.
std::vector<std::uint8_t> BuildPollReply(const NodeState& s, int port) {
    std::vector<std::uint8_t> p = NewPacket(kOpPollReply, kPollReplyLength);
    Put32(p, kReplyIp, s.ip);
    p[kReplyPort] = 0x36; // 0x1936, low byte first
    p[kReplyPort + 1] = 0x19;
    p[kReplyVersion] = 1;
    p[kReplyVersion + 1] = 0;
    p[kReplyNet] = port < 0 ? s.netSwitch : s.NetOf(port);
    p[kReplySub] = port < 0 ? s.subSwitch : s.SubOf(port);
    p[kReplyOem] = 0x00;
    p[kReplyOem + 1] = 0xFF;
    // Indicators normal, addresses set over the network; a standard node says it is RDM
    // capable (bit 1).
    p[kReplyStatus1] = s.standard ? 0xE2 : 0xE0;
    p[kReplyEsta] = 0xF0; // 0x7FF0, prototype range, low byte first
    p[kReplyEsta + 1] = 0x7F;
    PutText(p, kReplyShortName, 18, s.shortName);
    PutText(p, kReplyLongName, 64, s.longName);
    // The bracketed counter is the number of ArtPolls received, modulo 10000, so it changes on
    // every poll.
    PutText(p, kReplyNodeReport, 64,
            "#0001 [" + std::to_string(s.Received(kOpPoll) % 10000) +
                "] Power On Tests successful");
    const auto fillPort = [&](std::size_t slot, int which) {
        const auto w = static_cast<std::size_t>(which);
        p[kReplyPortTypes + slot] = kPortTypeDmxOutput;
        p[kReplyGoodInput + slot] = 0x08; // input disabled
        // GoodOutput reports data transmitted only once RecordDmx has stored a frame for this
        // port's port-address.
        p[kReplyGoodOutput + slot] = s.dmx.count(s.PortAddress(which)) ? 0x80 : 0x00;
        p[kReplySwIn + slot] = s.swIn[w];
        p[kReplySwOut + slot] = s.swOut[w];
    };
    if (port < 0) {
        // NumPorts is two bytes with the count in the second; a single-port reply says 1.
        p[kReplyNumPorts + 1] = 4;
        for (int k = 0; k < 4; ++k)
            fillPort(static_cast<std::size_t>(k), k);
        p[kReplyBindIndex] = 1;
    } else {
        p[kReplyNumPorts + 1] = 1;
        fillPort(0, port);
        p[kReplyBindIndex] = static_cast<std::uint8_t>(port + 1);
    }
    p[kReplyStyle] = 0; // StNode
    std::copy(s.mac.begin(), s.mac.end(), p.begin() + kReplyMac);
    Put32(p, kReplyBindIp, s.ip);
    // Art-Net 3 port-addresses, DHCP capable, and whether DHCP set the address.
    p[kReplyStatus2] = static_cast<std::uint8_t>(0x08 | 0x04 | (s.dhcp ? 0x02 : 0x00));
    return p;
}

std::vector<std::uint8_t> BuildIpProgReply(const NodeState& s) {
    std::vector<std::uint8_t> p = NewPacket(kOpIpProgReply, kIpProgReplyLength);
    Put32(p, kProgIp, s.ip);
    Put32(p, kProgMask, s.mask);
    // The reply's port field at offset 24 is written high byte first, unlike the poll reply's.
    PutBigEndian16(p, 24, 0x1936);
    p[kProgReplyStatus] = s.dhcp ? 0x40 : 0x00;
    Put32(p, kProgGatewayOut, s.gateway);
    return p;
}

// Returns true for every untargeted poll (Flags bit 5 clear). A targeted poll concerns the node
// only when one of its four port-addresses lies within bottom..top inclusive, e.g. bottom 16 and
// top 31 match a port at 18.
bool PollConcerns(const NodeState& s, std::span<const std::uint8_t> poll) {
    const std::uint8_t flags = At(poll, 12);
    if (!(flags & 0x20))
        return true;
    const std::uint16_t top = BigEndian16At(poll, 14);
    const std::uint16_t bottom = BigEndian16At(poll, 16);
    for (int k = 0; k < 4; ++k)
        if (s.PortAddress(k) >= bottom && s.PortAddress(k) <= top)
            return true;
    return false;
}

namespace {

// A NOVAGATE node: one Net and Sub-Net for its four ports.
void ApplyNodeAddress(NodeState& s, const NodeState& f, std::span<const std::uint8_t> packet) {
    s.netSwitch = Switch(s.netSwitch, f.netSwitch, At(packet, kAddrNet), 0x7F);
    s.subSwitch = Switch(s.subSwitch, f.subSwitch, At(packet, kAddrSub), 0x0F);
    for (std::size_t k = 0; k < 4; ++k) {
        s.swIn[k] = Switch(s.swIn[k], f.swIn[k], At(packet, kAddrSwIn + k), 0x0F);
        s.swOut[k] = Switch(s.swOut[k], f.swOut[k], At(packet, kAddrSwOut + k), 0x0F);
    }
}

// A standard node reports one port per bind: an ArtAddress changes only the port of its
// BindIndex, from the packet's first SwIn and SwOut, with that bind's own Net and Sub-Net.
void ApplyBoundAddress(NodeState& s, const NodeState& f, std::span<const std::uint8_t> packet) {
    // BindIndex 0 is treated as bind 1; binds above 4 change nothing, not even priority and names,
    // since ApplyAddress still runs them.
    const int bind = std::max<int>(At(packet, kAddrBindIndex), 1);
    if (bind > 4)
        return;
    const auto k = static_cast<std::size_t>(bind - 1);
    // On the first bound ArtAddress, every bind starts from the node-wide Net and Sub-Net, so the
    // binds it does not name keep their current values.
    if (!s.perBindSwitches) {
        s.bindNet.fill(s.netSwitch);
        s.bindSub.fill(s.subSwitch);
        s.perBindSwitches = true;
    }
    s.bindNet[k] = Switch(s.bindNet[k], f.netSwitch, At(packet, kAddrNet), 0x7F);
    s.bindSub[k] = Switch(s.bindSub[k], f.subSwitch, At(packet, kAddrSub), 0x0F);
    s.swIn[k] = Switch(s.swIn[k], f.swIn[k], At(packet, kAddrSwIn), 0x0F);
    s.swOut[k] = Switch(s.swOut[k], f.swOut[k], At(packet, kAddrSwOut), 0x0F);
}

} // namespace

void ApplyAddress(NodeState& s, const NodeState& f, std::span<const std::uint8_t> packet) {
    if (s.standard) {
        ApplyBoundAddress(s, f, packet);
    } else {
        ApplyNodeAddress(s, f, packet);
    }
    // An ACN priority above 200 leaves the stored one unchanged.
    if (const std::uint8_t priority = At(packet, kAddrAcnPriority); priority <= kMaxAcnPriority)
        s.acnPriority = priority;
    // An empty name keeps the current one; longer names are cut to 17 or 63 characters.
    if (const std::string name = TextAt(packet, kAddrShortName, 18); !name.empty())
        s.shortName = name.substr(0, 17);
    if (const std::string name = TextAt(packet, kAddrLongName, 64); !name.empty())
        s.longName = name.substr(0, 63);
}

// Returns true only when the node's IP address changed, which tells the caller to rebind; mask,
// gateway or DHCP changes alone return false.
bool ApplyIpProg(NodeState& s, const NodeState& f, std::span<const std::uint8_t> packet) {
    const std::uint8_t command = At(packet, kProgCommand);
    if (!(command & 0x80))
        return false; // a query: nothing programmed
    const std::uint32_t before = s.ip;
    // The DHCP bit returns at once, so any other bits set in the same command are ignored.
    if (command & 0x40) {
        // DHCP on; without a DHCP server on loopback the node keeps its address.
        s.dhcp = true;
        return false;
    }
    // The reset to factory settings runs before the explicit IP, mask and gateway, so a command
    // with both resets first and then programs.
    if (command & 0x08) {
        s.ip = f.ip;
        s.mask = f.mask;
        s.gateway = f.gateway;
        s.dhcp = f.dhcp;
    }
    if (command & 0x04) {
        s.ip = BigEndian32At(packet, kProgIp);
        s.dhcp = false;
    }
    if (command & 0x02)
        s.mask = BigEndian32At(packet, kProgMask);
    if (command & 0x10)
        s.gateway = BigEndian32At(packet, kProgGatewayIn);
    return s.ip != before;
}

// The universe is the 15-bit port-address from bytes 14 and 15, e.g. 0x2C, 0x00 gives 44. The
// stored length is the smallest of the declared length, the bytes actually present after the
// 18-byte header and 512; a 118-byte packet declaring 512 keeps 100 bytes.
void RecordDmx(NodeState& s, std::span<const std::uint8_t> packet, bool broadcast) {
    const auto universe =
        static_cast<std::uint16_t>(At(packet, 14) | ((At(packet, 15) & 0x7F) << 8));
    const std::size_t declared = BigEndian16At(packet, 16);
    const std::size_t available = packet.size() > 18 ? packet.size() - 18 : 0;
    const std::size_t length = std::min({declared, available, std::size_t{512}});
    // Indexing the map creates the universe's entry on its first frame.
    DmxSeen& seen = s.dmx[universe];
    ++seen.frames;
    if (broadcast)
        ++seen.broadcastFrames;
    seen.sequence = At(packet, 12);
    seen.last.assign(packet.begin() + 18,
                     packet.begin() + 18 + static_cast<std::ptrdiff_t>(length));
}

// Standard nodes, and every node when per-port replies are on, answer with four replies, one per
// bind; the others answer with a single whole-node reply.
void SendPollReplies(SimNode& node, const QHostAddress& to) {
    const std::uint16_t port = node.simulator().port();
    if (node.simulator().options().perPortReplies || node.state().standard)
        for (int p = 0; p < 4; ++p)
            node.Reply(BuildPollReply(node.state(), p), to, port);
    else
        node.Reply(BuildPollReply(node.state()), to, port);
}

// Sends fresh replies to each remembered poller returned by Pollers(true), skipping the address
// already answered directly so it does not get the same replies twice.
void AnnounceChange(SimNode& node, const QHostAddress& alreadyAnswered) {
    for (const QHostAddress& controller : node.Pollers(true))
        if (controller != alreadyAnswered)
            SendPollReplies(node, controller);
}

namespace {

QString From(const SimNode::Datagram& d) {
    return d.from.toString();
}

constexpr std::uint8_t kPollRepliesOnChange = 0x02; // ArtPoll Flags bit 1

QString Universes(const NodeState& s) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(s.PortAddress(0))
        .arg(s.PortAddress(1))
        .arg(s.PortAddress(2))
        .arg(s.PortAddress(3));
}

} // namespace

void InstallArtNetNode(SimNode& node) {
    node.OnOpcode(kOpPoll, [](SimNode& n, const SimNode::Datagram& d) {
        if (!PollConcerns(n.state(), d.bytes))
            return;
        // The poller is remembered with whether its Flags asked for replies on change.
        n.RememberPoller(d.from, (At(d.bytes, 12) & kPollRepliesOnChange) != 0);
        n.simulator().Log(
            QStringLiteral("%1 <- ArtPoll from %2").arg(n.Address().toString(), From(d)));
        SendPollReplies(n, d.from);
    });
    node.OnOpcode(kOpAddress, [](SimNode& n, const SimNode::Datagram& d) {
        // The copy taken before the change lets SameSettings decide whether others must hear of
        // it.
        const NodeState before = n.state();
        ApplyAddress(n.state(), n.factory(), d.bytes);
        n.simulator().Log(QStringLiteral("%1 <- ArtAddress from %2: universes %3")
                              .arg(n.Address().toString(), From(d), Universes(n.state())));
        // The sender always gets replies; AnnounceChange then skips it.
        SendPollReplies(n, d.from);
        if (!n.state().SameSettings(before))
            AnnounceChange(n, d.from);
    });
    node.OnOpcode(kOpIpProg, [](SimNode& n, const SimNode::Datagram& d) {
        const NodeState before = n.state();
        const bool moved = ApplyIpProg(n.state(), n.factory(), d.bytes);
        const NodeState& s = n.state();
        n.simulator().Log(QStringLiteral("%1 <- ArtIpProg from %2: command 0x%3, ip %4 mask %5 "
                                         "gateway %6 dhcp %7")
                              .arg(n.Address().toString(), From(d))
                              .arg(At(d.bytes, kProgCommand), 2, 16, QLatin1Char('0'))
                              .arg(QString::fromStdString(DottedText(s.ip)),
                                   QString::fromStdString(DottedText(s.mask)),
                                   QString::fromStdString(DottedText(s.gateway)),
                                   s.dhcp ? QStringLiteral("on") : QStringLiteral("off")));
        // The reply leaves from the old address; the node then follows its new one.
        n.Reply(BuildIpProgReply(s), d);
        // MoveTo is attempted only when the IP address changed; if it fails the node keeps its old
        // binding and only logs the error.
        if (moved) {
            QString error;
            if (!n.MoveTo(s.ip, &error))
                n.simulator().Log(
                    QStringLiteral("%1 stays bound there: %2").arg(n.Address().toString(), error));
        }
        if (!n.state().SameSettings(before))
            AnnounceChange(n);
    });
    node.OnOpcode(kOpDmx, [](SimNode& n, const SimNode::Datagram& d) {
        const auto universe =
            static_cast<std::uint16_t>(At(d.bytes, 14) | ((At(d.bytes, 15) & 0x7F) << 8));
        // Must be taken before RecordDmx, which creates the universe's entry.
        const bool startsOutput = n.state().dmx.count(universe) == 0;
        bool outputs = false;
        for (int k = 0; k < 4; ++k)
            outputs = outputs || n.state().PortAddress(k) == universe;
        RecordDmx(n.state(), d.bytes, d.broadcast);
        // A port that starts outputting data changes the node's GoodOutput.
        if (startsOutput && outputs)
            AnnounceChange(n);
    });
}

} // namespace sim
