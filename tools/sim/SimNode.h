#pragma once
// One simulated node: its own UDP socket on a loopback address, its state, and a table of
// opcode handlers. The Art-Net node behaviour is one set of handlers (ArtNetNodeBehaviour);
// add-ons (RDM responders, a firmware loader, ...) register more with OnOpcode and keep their
// per-node state in an Extension<T>().

#include <QHostAddress>
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

class QUdpSocket;

namespace sim {

class NodeSimulator;

struct DmxSeen {
    std::uint64_t frames = 0;
    std::uint64_t broadcastFrames = 0; // of them, how many came by broadcast
    std::uint8_t sequence = 0;         // of the last frame
    std::vector<std::uint8_t> last;    // data of the last frame (its Length bytes, at most 512)
};

struct NodeState {
    int index = 0; // 0-based, in the simulator's order
    std::array<std::uint8_t, 6> mac{};
    std::string shortName; // at most 17 characters on the wire
    std::string longName;  // at most 63 characters on the wire

    // Port-address switches: Net (bits 14-8), Sub-Net (bits 7-4), one universe nibble per port.
    std::uint8_t netSwitch = 0;
    std::uint8_t subSwitch = 0;
    std::array<std::uint8_t, 4> swIn{};
    std::array<std::uint8_t, 4> swOut{};
    std::uint8_t acnPriority = 100; // sACN priority of the node's ports, 0..200
    // A standard node's ports each have their own Net and Sub-Net once an ArtAddress gave one
    // bind its own; until then every port uses netSwitch and subSwitch.
    bool perBindSwitches = false;
    std::array<std::uint8_t, 4> bindNet{};
    std::array<std::uint8_t, 4> bindSub{};

    // IP settings, host byte order. `ip` is what the node reports; its socket follows it when
    // the new address is a loopback address it can bind.
    std::uint32_t ip = 0;
    std::uint32_t mask = 0xFF000000;
    std::uint32_t gateway = 0;
    bool dhcp = false;

    // Plays a strict Art-Net 4 node (StandardNode.h) instead of a NOVAGATE node.
    bool standard = false;

    std::map<std::uint16_t, DmxSeen> dmx;            // by 15-bit port-address
    std::map<std::uint16_t, std::uint64_t> received; // datagrams handled, by opcode
    std::uint64_t repliesSent = 0;
    std::uint64_t repliesDropped = 0;

    // Port-address of output port p (0..3), and the Net and Sub-Net it is in.
    std::uint16_t PortAddress(int port) const;
    std::uint8_t NetOf(int port) const;
    std::uint8_t SubOf(int port) const;
    // Same identity and settings (names, switches, priority, IP settings); counters and seen
    // ArtDmx frames are not settings.
    bool SameSettings(const NodeState& other) const;
    std::uint64_t Received(std::uint16_t opcode) const;
};

class SimNode : public QObject {
    Q_OBJECT
public:
    struct Datagram {
        std::span<const std::uint8_t> bytes;
        QHostAddress from;
        std::uint16_t fromPort = 0;
        bool broadcast = false; // arrived on the simulator's broadcast socket
    };
    using Handler = std::function<void(SimNode&, const Datagram&)>;

    SimNode(NodeSimulator& simulator, NodeState initial);
    ~SimNode() override;

    NodeSimulator& simulator() { return simulator_; }
    NodeState& state() { return state_; }
    const NodeState& state() const { return state_; }
    // State the node started with; Art-Net "reset" values (0x00 switches) go back to it.
    const NodeState& factory() const { return factory_; }
    QHostAddress Address() const { return QHostAddress(boundAddress_); }

    // Binds the node's own address on the simulator's port (address sharing on).
    bool Bind(QString* error = nullptr);
    // Moves the socket to a new loopback address; keeps the old one when that fails.
    bool MoveTo(std::uint32_t address, QString* error = nullptr);

    // Registers the handler of one opcode; a later registration replaces an earlier one.
    void OnOpcode(std::uint16_t opcode, Handler handler);
    bool Handles(std::uint16_t opcode) const { return handlers_.count(opcode) != 0; }

    // Runs the handler of the datagram's opcode (non-Art-Net and unknown opcodes are dropped).
    void Deliver(const Datagram& datagram);

    // Sends from the node's own address, after the simulator's delay and jitter, unless the
    // drop rate says it is lost. Reply(bytes, datagram) answers port P of the requester.
    void Reply(std::vector<std::uint8_t> bytes, const QHostAddress& to, std::uint16_t toPort);
    void Reply(std::vector<std::uint8_t> bytes, const Datagram& request);

    // Checked before every send of every simulated node in the process; a destination it
    // refuses is not sent to. Tests install one that fails the test on anything off loopback.
    using DestinationGuard = std::function<bool(const QHostAddress&)>;
    static void SetDestinationGuard(DestinationGuard guard);

    // Controllers that polled this node, and whether each asked (ArtPoll Flags bit 1) for an
    // ArtPollReply whenever the node's conditions change.
    void RememberPoller(const QHostAddress& controller, bool repliesOnChange);
    std::vector<QHostAddress> Pollers(bool onlyOnChange) const;

    // Per-node state of an add-on, created on first use.
    template <class T> T& Extension() {
        auto& slot = extensions_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *std::static_pointer_cast<T>(slot);
    }

private:
    void ReadPending();
    void SendNow(const std::vector<std::uint8_t>& bytes, const QHostAddress& to,
                 std::uint16_t toPort);

    NodeSimulator& simulator_;
    NodeState state_;
    NodeState factory_;
    std::uint32_t boundAddress_ = 0;
    QUdpSocket* socket_ = nullptr;
    std::map<std::uint16_t, Handler> handlers_;
    std::map<std::uint32_t, bool> pollers_; // IPv4 address -> asked for replies on change
    std::map<std::type_index, std::shared_ptr<void>> extensions_;
    std::vector<std::uint8_t> scratch_;
};

} // namespace sim
