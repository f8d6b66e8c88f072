#include "sim/RdmNodeBus.h"

#include "sim/NodeSimulator.h"
#include "sim/SimWire.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace sim {

namespace {

using namespace wire;

// ArtTodRequest, ArtTodControl, ArtTodData and ArtRdm share Net at 21 and a command at 22.
constexpr std::size_t kNet = 21;
constexpr std::size_t kCommand = 22;
constexpr std::size_t kAddress = 23; // ArtTodControl, ArtTodData, ArtRdm
constexpr std::size_t kRequestAdCount = 23;
constexpr std::size_t kRequestAddresses = 24;
constexpr std::size_t kRequestMaxAddresses = 32;
constexpr std::size_t kTodPort = 13;
constexpr std::size_t kTodBindIndex = 20;
constexpr std::size_t kTodUidTotal = 24;
constexpr std::size_t kTodBlockCount = 26;
constexpr std::size_t kTodUidCount = 27;
constexpr std::size_t kTodUids = 28;
constexpr std::size_t kRdmVer = 12;
constexpr std::size_t kRdmMessage = 24;
constexpr std::size_t kRdmDestination = 2; // within the message, from its sub-start code
constexpr std::uint8_t kTodFull = 0x00;
constexpr std::uint8_t kAtcNone = 0x00;
constexpr std::uint8_t kAtcFlush = 0x01;
constexpr std::uint8_t kArProcess = 0x00;

constexpr std::uint16_t kProductCategories[] = {0x0101, 0x0102, 0x0103, 0x0509, 0x0401, 0x0300};

QString UidText(std::uint64_t uid) {
    return QStringLiteral("%1:%2")
        .arg(static_cast<unsigned>(uid >> 32), 4, 16, QLatin1Char('0'))
        .arg(static_cast<unsigned>(uid & 0xFFFFFFFF), 8, 16, QLatin1Char('0'))
        .toUpper();
}

std::uint64_t UidAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint64_t uid = 0;
    for (std::size_t i = 0; i < 6; ++i)
        uid = (uid << 8) | At(bytes, offset + i);
    return uid;
}

QString PortName(int port) {
    return QString(QLatin1Char(static_cast<char>('A' + port)));
}

// What the node's table of devices holds for a port: a standard node's last discovery, a
// NOVAGATE node's responders as they are.
std::vector<RdmResponder> TableOf(SimNode& node, int port) {
    auto& bus = node.Extension<RdmNodeBus>();
    const auto& present = bus.ports[static_cast<std::size_t>(port)];
    if (!node.state().standard)
        return present;
    std::vector<RdmResponder> listed;
    for (const std::uint64_t uid : bus.table[static_cast<std::size_t>(port)]) {
        RdmResponder r;
        r.uid = uid;
        listed.push_back(r);
    }
    return listed;
}

void SendTod(SimNode& node, int port, const SimNode::Datagram& request) {
    auto& bus = node.Extension<RdmNodeBus>();
    const NodeState& state = node.state();
    const std::vector<RdmResponder> listed = TableOf(node, port);
    const auto packets = BuildTodData(state, port, listed);
    // A standard node broadcasts its table to the directed broadcast address of its subnet.
    const QHostAddress broadcast(state.ip | ~state.mask);
    for (const auto& packet : packets) {
        if (state.standard)
            node.Reply(packet, broadcast, node.simulator().port());
        else
            node.Reply(packet, request);
        ++bus.todDataSent;
    }
    node.simulator().Log(QStringLiteral("%1 -> ArtTodData port %2 universe %3: %4 UID(s)")
                             .arg(node.Address().toString(), PortName(port))
                             .arg(node.state().PortAddress(port))
                             .arg(listed.size()));
}

void Discover(RdmNodeBus& bus, int port) {
    auto& table = bus.table[static_cast<std::size_t>(port)];
    table.clear();
    for (const RdmResponder& r : bus.ports[static_cast<std::size_t>(port)])
        table.push_back(r.uid);
}

// A standard node flushes its table and discovers again, which takes a while; then it sends
// the new table.
void FlushAndDiscover(SimNode& node, int port, const SimNode::Datagram& request) {
    auto& bus = node.Extension<RdmNodeBus>();
    const auto k = static_cast<std::size_t>(port);
    bus.table[k].clear();
    if (bus.discovering[k])
        return;
    bus.discovering[k] = true;
    node.simulator().Log(QStringLiteral("%1 port %2: table flushed, discovering for %3 ms")
                             .arg(node.Address().toString(), PortName(port))
                             .arg(bus.discoveryMs));
    const QHostAddress from = request.from;
    const std::uint16_t fromPort = request.fromPort;
    QTimer::singleShot(bus.discoveryMs, &node, [&node, port, from, fromPort] {
        auto& b = node.Extension<RdmNodeBus>();
        b.discovering[static_cast<std::size_t>(port)] = false;
        Discover(b, port);
        SimNode::Datagram later;
        later.from = from;
        later.fromPort = fromPort;
        SendTod(node, port, later);
    });
}

void OnTodControl(SimNode& node, const SimNode::Datagram& d) {
    const std::uint8_t command = At(d.bytes, kCommand);
    // A standard node acts on AtcFlush only (it flushes, discovers and sends its table); a
    // NOVAGATE node also answers AtcNone with its table.
    if (command != kAtcFlush && (command != kAtcNone || node.state().standard))
        return;
    const std::uint16_t portAddress =
        static_cast<std::uint16_t>(((At(d.bytes, kNet) & 0x7F) << 8) | At(d.bytes, kAddress));
    for (int port = 0; port < 4; ++port) {
        if (node.state().PortAddress(port) != portAddress)
            continue;
        if (node.state().standard)
            FlushAndDiscover(node, port, d);
        else
            SendTod(node, port, d);
    }
}

void OnTodRequest(SimNode& node, const SimNode::Datagram& d) {
    if (At(d.bytes, kCommand) != kTodFull)
        return;
    const std::uint8_t net = At(d.bytes, kNet) & 0x7F;
    const std::size_t count =
        std::min<std::size_t>(At(d.bytes, kRequestAdCount), kRequestMaxAddresses);
    for (int port = 0; port < 4; ++port) {
        const std::uint16_t portAddress = node.state().PortAddress(port);
        for (std::size_t i = 0; i < count; ++i) {
            if (kRequestAddresses + i >= d.bytes.size())
                break;
            if (portAddress == ((net << 8) | At(d.bytes, kRequestAddresses + i))) {
                SendTod(node, port, d);
                break;
            }
        }
    }
}

// A standard node takes an ArtRdm only as Art-Net 4 frames it: unicast, RdmVer 1, and the
// message (without its start code) and checksum with nothing after them.
bool RefusedByStandardNode(SimNode& node, const SimNode::Datagram& d) {
    auto& bus = node.Extension<RdmNodeBus>();
    const QString from = d.from.toString();
    const auto refuse = [&](std::uint64_t& counter, const QString& why) {
        ++counter;
        node.simulator().Log(QStringLiteral("%1 refuses ArtRdm from %2: %3")
                                 .arg(node.Address().toString(), from, why));
        return true;
    };
    if (d.broadcast)
        return refuse(bus.rdmRefusedBroadcast, QStringLiteral("sent by broadcast"));
    if (At(d.bytes, kRdmVer) != 0x01)
        return refuse(bus.rdmRefusedVersion, QStringLiteral("RdmVer %1").arg(At(d.bytes, kRdmVer)));
    const std::size_t messageLength = At(d.bytes, kRdmMessage + 1);
    if (d.bytes.size() != kRdmMessage + messageLength + 1)
        return refuse(bus.rdmRefusedLength, QStringLiteral("%1 bytes for message length %2")
                                                .arg(d.bytes.size())
                                                .arg(messageLength));
    return false;
}

void OnRdm(SimNode& node, const SimNode::Datagram& d) {
    if (At(d.bytes, kCommand) != kArProcess || d.bytes.size() <= kRdmMessage)
        return;
    if (node.state().standard && RefusedByStandardNode(node, d))
        return;
    const std::uint16_t portAddress =
        static_cast<std::uint16_t>(((At(d.bytes, kNet) & 0x7F) << 8) | At(d.bytes, kAddress));
    const std::span<const std::uint8_t> message = d.bytes.subspan(kRdmMessage);
    auto& bus = node.Extension<RdmNodeBus>();
    const std::uint64_t destination = UidAt(message, kRdmDestination);
    const bool broadcast = (destination & 0xFFFFFFFFull) == 0xFFFFFFFFull;
    bool answered = false;
    for (int port = 0; port < 4; ++port) {
        if (node.state().PortAddress(port) != portAddress)
            continue;
        // A standard node passes a request on only to a UID in the port's table.
        const auto& table = bus.ports[static_cast<std::size_t>(port)];
        if (node.state().standard && !broadcast &&
            std::none_of(table.begin(), table.end(),
                         [&](const RdmResponder& r) { return r.uid == destination; })) {
            ++bus.rdmNotInTable;
            continue;
        }
        for (RdmResponder& responder : bus.ports[static_cast<std::size_t>(port)]) {
            RdmAnswer answer = AnswerRdmRequest(responder, message);
            if (!answer.applied.empty())
                node.simulator().Log(QStringLiteral("%1 port %2 RDM %3: %4")
                                         .arg(node.Address().toString(), PortName(port),
                                              UidText(responder.uid),
                                              QString::fromStdString(answer.applied)));
            if (answer.response.empty())
                continue;
            std::vector<std::uint8_t> packet = NewPacket(kOpRdm, kRdmMessage);
            packet[kRdmVer] = 0x01;
            packet[kNet] = static_cast<std::uint8_t>(portAddress >> 8);
            packet[kCommand] = kArProcess;
            packet[kAddress] = static_cast<std::uint8_t>(portAddress & 0xFF);
            packet.insert(packet.end(), answer.response.begin(), answer.response.end());
            node.Reply(std::move(packet), d);
            answered = true;
        }
    }
    if (answered)
        ++bus.rdmAnswered;
    else
        ++bus.rdmUnanswered;
}

} // namespace

RdmResponder* RdmNodeBus::Find(std::uint64_t uid) {
    for (auto& port : ports)
        for (RdmResponder& responder : port)
            if (responder.uid == uid)
                return &responder;
    return nullptr;
}

RdmResponder DefaultRdmResponder(int node, int port, int i) {
    RdmResponder r;
    r.uid = 0x7FF000000000ull | (static_cast<std::uint64_t>((node + 1) & 0xFFFF) << 16) |
            (static_cast<std::uint64_t>(port & 0xFF) << 8) |
            static_cast<std::uint64_t>((i + 1) & 0xFF);
    r.manufacturerLabel = "NOVAGATE Sim";
    const std::string number =
        std::to_string(node + 1) + "." + PortName(port).toStdString() + "." + std::to_string(i + 1);
    r.modelDescription = "Sim Fixture " + std::to_string(i % 3 + 1);
    r.deviceLabel = "Fixture " + number;
    r.modelId = static_cast<std::uint16_t>(0x0100 + i % 3);
    r.productCategory =
        kProductCategories[static_cast<std::size_t>(i) % std::size(kProductCategories)];
    const std::uint16_t base = static_cast<std::uint16_t>(4 * (i % 4 + 1));
    r.personalities = {{base, "Basic"},
                       {static_cast<std::uint16_t>(2 * base), "Standard"},
                       {static_cast<std::uint16_t>(4 * base), "Extended"}};
    r.personality = 2;
    // Later responders, and later nodes, sit lower in the universe, so sorting reorders them.
    const int slot = (node * 8 + port * 2 + i) % 25;
    r.startAddress = static_cast<std::uint16_t>(1 + 20 * (24 - slot));
    return r;
}

std::vector<std::vector<std::uint8_t>> BuildTodData(const NodeState& state, int port,
                                                    const std::vector<RdmResponder>& responders) {
    std::vector<std::vector<std::uint8_t>> packets;
    const std::uint16_t portAddress = state.PortAddress(port);
    const std::size_t total = responders.size();
    std::size_t block = 0;
    std::size_t next = 0;
    do {
        const std::size_t count = std::min(kMaxUidsPerTodData, total - next);
        std::vector<std::uint8_t> p = NewPacket(kOpTodData, kTodUids + 6 * count);
        p[kRdmVer] = 0x01;
        // A standard node replies per bind: each port is port 1 of its own BindIndex.
        p[kTodPort] = state.standard ? 1 : static_cast<std::uint8_t>(port + 1);
        p[kTodBindIndex] = state.standard ? static_cast<std::uint8_t>(port + 1) : 1;
        p[kNet] = static_cast<std::uint8_t>(portAddress >> 8);
        p[kCommand] = kTodFull;
        p[kAddress] = static_cast<std::uint8_t>(portAddress & 0xFF);
        PutBigEndian16(p, kTodUidTotal, static_cast<std::uint16_t>(total));
        p[kTodBlockCount] = static_cast<std::uint8_t>(block);
        p[kTodUidCount] = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t uid = responders[next + i].uid;
            for (std::size_t b = 0; b < 6; ++b)
                p[kTodUids + 6 * i + b] = static_cast<std::uint8_t>(uid >> (8 * (5 - b)));
        }
        packets.push_back(std::move(p));
        next += count;
        ++block;
    } while (next < total);
    return packets;
}

void InstallRdmResponders(NodeSimulator& simulator, const RdmSimOptions& options) {
    simulator.AddNodeSetup([options](SimNode& node) {
        auto& bus = node.Extension<RdmNodeBus>();
        for (int port = 0; port < 4; ++port) {
            auto& responders = bus.ports[static_cast<std::size_t>(port)];
            responders.clear();
            if (port >= options.ports)
                continue;
            for (int i = 0; i < options.respondersPerPort; ++i)
                responders.push_back(DefaultRdmResponder(node.state().index, port, i));
        }
        bus.discoveryMs = options.discoveryMs;
        for (int port = 0; port < 4; ++port)
            Discover(bus, port); // at power-on
        node.OnOpcode(kOpTodControl, OnTodControl);
        node.OnOpcode(kOpTodRequest, OnTodRequest);
        node.OnOpcode(kOpRdm, OnRdm);
    });
}

bool PlugResponder(NodeSimulator& simulator, int node, int port, int i) {
    if (node < 0 || node >= simulator.NodeCount() || port < 0 || port > 3 || i < 0)
        return false;
    SimNode& n = simulator.node(node);
    auto& responders = n.Extension<RdmNodeBus>().ports[static_cast<std::size_t>(port)];
    const RdmResponder added = DefaultRdmResponder(node, port, i);
    if (std::any_of(responders.begin(), responders.end(),
                    [&](const RdmResponder& r) { return r.uid == added.uid; }))
        return false;
    responders.push_back(added);
    simulator.Log(QStringLiteral("%1 port %2: responder %3 plugged in")
                      .arg(n.Address().toString(), PortName(port), UidText(added.uid)));
    return true;
}

QString RdmStatusText(NodeSimulator& simulator) {
    QStringList lines;
    for (int k = 0; k < simulator.NodeCount(); ++k) {
        SimNode& node = simulator.node(k);
        auto& bus = node.Extension<RdmNodeBus>();
        for (int port = 0; port < 4; ++port) {
            const auto& responders = bus.ports[static_cast<std::size_t>(port)];
            if (responders.empty())
                continue;
            QStringList items;
            for (const RdmResponder& r : responders)
                items << QStringLiteral("%1@%2/%3ch%4")
                             .arg(UidText(r.uid))
                             .arg(r.startAddress)
                             .arg(r.Footprint())
                             .arg(r.identify ? QStringLiteral(" identify") : QString());
            lines << QStringLiteral("node %1%2 port %3 universe %4 rdm: %5")
                         .arg(k + 1)
                         .arg(node.state().standard ? QStringLiteral(" (standard)") : QString())
                         .arg(PortName(port))
                         .arg(node.state().PortAddress(port))
                         .arg(items.join(QStringLiteral(", ")));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace sim
