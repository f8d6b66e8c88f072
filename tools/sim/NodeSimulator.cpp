#include "sim/NodeSimulator.h"

#include "sim/ArtNetNodeBehaviour.h"
#include "sim/SimWire.h"

#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>

namespace sim {

namespace {
constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;
constexpr int kReceiveBuffer = 4 * 1024 * 1024;
} // namespace

NodeSimulator::NodeSimulator(const Options& options, QObject* parent)
    : QObject(parent), options_(options), random_(options.seed), scratch_(65536) {
    AddNodeSetup(InstallArtNetNode);
}

NodeSimulator::~NodeSimulator() = default;

NodeState NodeSimulator::DefaultState(int index, std::uint32_t address) {
    NodeState s;
    s.index = index;
    const int number = index + 1;
    s.mac = {0x02,
             0x4E,
             0x56,
             0x00,
             static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number & 0xFF)};
    s.shortName = "NOVAGATE-" + std::to_string(number);
    s.longName = "NOVAGATE sim node " + std::to_string(number);
    // Each node gets its own Sub-Net so the universes of neighbours differ.
    s.netSwitch = static_cast<std::uint8_t>((index / 16) & 0x7F);
    s.subSwitch = static_cast<std::uint8_t>(index % 16);
    s.swIn = {0, 1, 2, 3};
    s.swOut = {0, 1, 2, 3};
    s.ip = address;
    s.mask = 0xFF000000;
    s.gateway = 0x7F000001;
    return s;
}

bool NodeSimulator::Start(QString* error) {
    if (options_.nodes < 0 || options_.nodes > kMaxNodes) {
        if (error)
            *error =
                QStringLiteral("node count %1 is outside 0..%2").arg(options_.nodes).arg(kMaxNodes);
        return false;
    }
    const std::uint64_t last = std::uint64_t{options_.firstAddress} + options_.nodes;
    if ((options_.firstAddress >> 24) != 127 || options_.firstAddress == 0x7F000001 ||
        (options_.nodes > 0 && last - 1 >= kLoopbackBroadcast)) {
        if (error)
            *error = QStringLiteral("node addresses must lie in 127.0.0.2 .. 127.255.255.254");
        return false;
    }
    if (options_.bindBroadcast && !broadcast_) {
        broadcast_ = new QUdpSocket(this);
        if (!broadcast_->bind(QHostAddress(kLoopbackBroadcast), options_.port,
                              QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            if (error)
                *error = QStringLiteral("127.255.255.255:%1: %2")
                             .arg(options_.port)
                             .arg(broadcast_->errorString());
            delete broadcast_;
            broadcast_ = nullptr;
            return false;
        }
        broadcast_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBuffer);
        connect(broadcast_, &QUdpSocket::readyRead, this, &NodeSimulator::ReadBroadcasts);
    }
    for (int k = NodeCount(); k < options_.nodes; ++k) {
        // Nodes sharing one address (factory-fresh nodes often do) bind it side by side.
        const int shared = options_.sharedIpNodes >= 2 ? options_.sharedIpNodes - 1 : 0;
        const int offset = std::max(0, k - shared);
        NodeState state =
            DefaultState(k, options_.firstAddress + static_cast<std::uint32_t>(offset));
        if (k < options_.zeroMacNodes)
            state.mac = {};
        auto* node = new SimNode(*this, state);
        if (!node->Bind(error)) {
            delete node;
            return false;
        }
        nodes_.push_back(node);
        for (const auto& setup : setups_)
            setup(*node);
    }
    if (options_.unsolicitedMs > 0 && !unsolicited_) {
        unsolicited_ = new QTimer(this);
        unsolicited_->setInterval(options_.unsolicitedMs);
        connect(unsolicited_, &QTimer::timeout, this, &NodeSimulator::SendUnsolicitedReplies);
        unsolicited_->start();
    }
    return true;
}

void NodeSimulator::SendUnsolicitedReplies() {
    for (SimNode* node : nodes_)
        AnnounceChange(*node);
}

void NodeSimulator::SetDelay(int delayMs, int jitterMs) {
    options_.delayMs = std::max(0, delayMs);
    options_.jitterMs = std::max(0, jitterMs);
}

SimNode* NodeSimulator::NodeAt(std::uint32_t address) {
    for (SimNode* node : nodes_)
        if (node->Address().toIPv4Address() == address || node->state().ip == address)
            return node;
    return nullptr;
}

void NodeSimulator::AddNodeSetup(std::function<void(SimNode&)> setup) {
    for (SimNode* node : nodes_)
        setup(*node);
    setups_.push_back(std::move(setup));
}

bool NodeSimulator::DropNext() {
    if (options_.dropRate <= 0.0)
        return false;
    if (options_.dropRate >= 1.0)
        return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < options_.dropRate;
}

int NodeSimulator::NextDelayMs() {
    int delay = options_.delayMs;
    if (options_.jitterMs > 0)
        delay += std::uniform_int_distribution<int>(-options_.jitterMs, options_.jitterMs)(random_);
    return std::max(0, delay);
}

std::uint16_t NodeSimulator::PickFreePort() {
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 0))
        return 0;
    return probe.localPort();
}

void NodeSimulator::ReadBroadcasts() {
    while (broadcast_ && broadcast_->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 size =
            broadcast_->readDatagram(reinterpret_cast<char*>(scratch_.data()),
                                     static_cast<qint64>(scratch_.size()), &from, &fromPort);
        if (size < 0)
            break;
        const SimNode::Datagram datagram{
            {scratch_.data(), static_cast<std::size_t>(size)}, from, fromPort, true};
        for (SimNode* node : nodes_)
            node->Deliver(datagram);
    }
}

QString NodeSimulator::StatusLine(int index) const {
    const NodeState& s = nodes_.at(static_cast<std::size_t>(index))->state();
    QString line = QStringLiteral("node %1 %2 mac %3 name \"%4\" universes %5 %6 %7 %8 ip %9")
                       .arg(index + 1)
                       .arg(nodes_.at(static_cast<std::size_t>(index))->Address().toString())
                       .arg(QString::fromStdString(wire::MacText(s.mac)))
                       .arg(QString::fromStdString(s.longName))
                       .arg(s.PortAddress(0))
                       .arg(s.PortAddress(1))
                       .arg(s.PortAddress(2))
                       .arg(s.PortAddress(3))
                       .arg(QString::fromStdString(wire::DottedText(s.ip)));
    line += QStringLiteral(" swin %1 %2 %3 %4 priority %5")
                .arg(s.swIn[0])
                .arg(s.swIn[1])
                .arg(s.swIn[2])
                .arg(s.swIn[3])
                .arg(s.acnPriority);
    line += QStringLiteral(" mask %1 gateway %2 dhcp %3 polls %4 replies %5 dropped %6")
                .arg(QString::fromStdString(wire::DottedText(s.mask)),
                     QString::fromStdString(wire::DottedText(s.gateway)),
                     s.dhcp ? QStringLiteral("on") : QStringLiteral("off"))
                .arg(s.Received(wire::kOpPoll))
                .arg(s.repliesSent)
                .arg(s.repliesDropped);
    for (const auto& [universe, seen] : s.dmx)
        line += QStringLiteral(" dmx[%1] %2 (%3 broadcast)")
                    .arg(universe)
                    .arg(seen.frames)
                    .arg(seen.broadcastFrames);
    return line;
}

QString NodeSimulator::StatusText() const {
    QStringList lines;
    for (int k = 0; k < NodeCount(); ++k)
        lines << StatusLine(k);
    return lines.join(QLatin1Char('\n'));
}

} // namespace sim
