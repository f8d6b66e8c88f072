/*
 * Each SimNode is a simulated network node with a UDP socket bound to its own loopback address on
 * the simulator's port. ReadPending reads each datagram into a reusable buffer, and Deliver hands
 * it to the handler registered for its opcode, counting it and signalling the simulator. Handlers
 * answer through Reply, where the simulator may drop or delay the reply before SendNow writes it.
 * SendNow is subject to one destination guard shared by every node. MoveTo rebinds to another
 * loopback address and keeps the old binding if the new one fails. The NodeState helpers derive
 * port addresses and compare configuration.
 */
#include "sim/SimNode.h"

#include "sim/NodeSimulator.h"
#include "sim/SimWire.h"

#include <QTimer>
#include <QUdpSocket>

namespace sim {

namespace {

// A function-local static, so one guard serves every node, and an empty guard lets every send
// through.
SimNode::DestinationGuard& Guard() {
    static SimNode::DestinationGuard guard;
    return guard;
}

} // namespace

void SimNode::SetDestinationGuard(DestinationGuard guard) {
    Guard() = std::move(guard);
}

// Seven bits of net, four of sub and four of the port's switch. Net 1, sub 2 and switch 3 give
// 0x0123. at() throws for a port outside swOut.
std::uint16_t NodeState::PortAddress(int port) const {
    return static_cast<std::uint16_t>(((NetOf(port) & 0x7F) << 8) | ((SubOf(port) & 0x0F) << 4) |
                                      (swOut.at(static_cast<std::size_t>(port)) & 0x0F));
}

std::uint8_t NodeState::NetOf(int port) const {
    // With perBindSwitches each port has its own net and sub, and otherwise the node-wide switch
    // is used.
    return perBindSwitches ? bindNet.at(static_cast<std::size_t>(port)) : netSwitch;
}

std::uint8_t NodeState::SubOf(int port) const {
    return perBindSwitches ? bindSub.at(static_cast<std::size_t>(port)) : subSwitch;
}

bool NodeState::SameSettings(const NodeState& o) const {
    // Compares configuration only. Counters such as received are left out.
    return mac == o.mac && shortName == o.shortName && longName == o.longName &&
           netSwitch == o.netSwitch && subSwitch == o.subSwitch && swIn == o.swIn &&
           swOut == o.swOut && perBindSwitches == o.perBindSwitches && bindNet == o.bindNet &&
           bindSub == o.bindSub && acnPriority == o.acnPriority && ip == o.ip && mask == o.mask &&
           gateway == o.gateway && dhcp == o.dhcp;
}

std::uint64_t NodeState::Received(std::uint16_t opcode) const {
    // An opcode never seen reads as 0 without being inserted.
    const auto it = received.find(opcode);
    return it == received.end() ? 0 : it->second;
}

SimNode::SimNode(NodeSimulator& simulator, NodeState initial)
    : QObject(&simulator), simulator_(simulator), state_(initial), factory_(initial),
      boundAddress_(initial.ip), scratch_(65536) {}

SimNode::~SimNode() = default;

bool SimNode::Bind(QString* error) {
    // The new socket is bound before the old one is released, so a failed bind leaves the node on
    // its previous socket.
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress(boundAddress_), simulator_.port(),
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("%1:%2: %3")
                         .arg(QHostAddress(boundAddress_).toString())
                         .arg(simulator_.port())
                         .arg(socket->errorString());
        delete socket;
        return false;
    }
    // A handler may move the node from inside the old socket's readyRead.
    if (socket_) {
        socket_->disconnect(this);
        socket_->close();
        // deleteLater rather than delete, because this may run inside the old socket's own
        // readyRead.
        socket_->deleteLater();
    }
    socket_ = socket;
    connect(socket_, &QUdpSocket::readyRead, this, &SimNode::ReadPending);
    return true;
}

bool SimNode::MoveTo(std::uint32_t address, QString* error) {
    // Rebinding to the current address is a no-op once a socket exists.
    if (address == boundAddress_ && socket_)
        return true;
    if ((address >> 24) != 127 || address == 0x7F000001 || address == 0x7FFFFFFF) {
        if (error)
            *error = QStringLiteral("%1 is not a loopback node address")
                         .arg(QHostAddress(address).toString());
        return false;
    }
    const std::uint32_t old = boundAddress_;
    boundAddress_ = address;
    if (Bind(error))
        return true;
    // On a failed bind the address reverts, so boundAddress_ always matches the live socket.
    boundAddress_ = old;
    return false;
}

void SimNode::RememberPoller(const QHostAddress& controller, bool repliesOnChange) {
    // The latest ArtPoll of a controller sets its wish.
    pollers_[controller.toIPv4Address()] = repliesOnChange;
}

std::vector<QHostAddress> SimNode::Pollers(bool onlyOnChange) const {
    std::vector<QHostAddress> out;
    for (const auto& [address, onChange] : pollers_)
        if (onChange || !onlyOnChange)
            out.emplace_back(address);
    return out;
}

void SimNode::OnOpcode(std::uint16_t opcode, Handler handler) {
    // A later registration for the same opcode replaces the earlier one.
    handlers_[opcode] = std::move(handler);
}

void SimNode::Deliver(const Datagram& datagram) {
    const std::uint16_t opcode = wire::OpCodeOf(datagram.bytes);
    const auto it = handlers_.find(opcode);
    // Opcode 0 or an opcode without a handler is ignored and not counted.
    if (opcode == 0 || it == handlers_.end())
        return;
    // Counted before the handler runs, so the handler already sees this datagram in received.
    ++state_.received[opcode];
    it->second(*this, datagram);
    emit simulator_.datagramHandled(state_.index, opcode);
}

void SimNode::Reply(std::vector<std::uint8_t> bytes, const Datagram& request) {
    // Goes to the sender's address but on the simulator's port, not the sender's source port.
    Reply(std::move(bytes), request.from, simulator_.port());
}

void SimNode::Reply(std::vector<std::uint8_t> bytes, const QHostAddress& to, std::uint16_t toPort) {
    if (simulator_.DropNext()) {
        ++state_.repliesDropped;
        return;
    }
    const int delay = simulator_.NextDelayMs();
    if (delay <= 0) {
        SendNow(bytes, to, toPort);
        return;
    }
    // The timer's context is this node, so a node destroyed first never sends. The bytes are moved
    // into the lambda.
    QTimer::singleShot(
        delay, this, [this, bytes = std::move(bytes), to, toPort] { SendNow(bytes, to, toPort); });
}

void SimNode::SendNow(const std::vector<std::uint8_t>& bytes, const QHostAddress& to,
                      std::uint16_t toPort) {
    // Checked at send time because a delayed reply may fire after the socket is gone.
    if (!socket_)
        return;
    if (Guard() && !Guard()(to)) {
        simulator_.Log(
            QStringLiteral("%1: send to %2 refused").arg(Address().toString(), to.toString()));
        return;
    }
    const qint64 sent = socket_->writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qint64>(bytes.size()), to, toPort);
    // A short or failed write is logged and not counted as sent.
    if (sent == static_cast<qint64>(bytes.size()))
        ++state_.repliesSent;
    else
        simulator_.Log(QStringLiteral("%1: send to %2:%3 failed: %4")
                           .arg(Address().toString(), to.toString())
                           .arg(toPort)
                           .arg(socket_->errorString()));
}

void SimNode::ReadPending() {
    while (socket_ && socket_->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 size =
            socket_->readDatagram(reinterpret_cast<char*>(scratch_.data()),
                                  static_cast<qint64>(scratch_.size()), &from, &fromPort);
        // A read error ends this round, and any remaining datagrams wait for the next readyRead.
        if (size < 0)
            break;
        // A handler may move the socket; the bytes stay valid in scratch_ meanwhile.
        Deliver({{scratch_.data(), static_cast<std::size_t>(size)}, from, fromPort, false});
    }
}

} // namespace sim
