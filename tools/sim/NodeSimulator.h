#pragma once
// A set of simulated nodes on loopback, for tests (created in-process) and for novagate-sim.
//
// Node k (0-based) binds first address + k on the simulator's port with address sharing, so
// it runs beside the tool, which holds 0.0.0.0 on the same port; the simulator also binds the
// loopback broadcast address 127.255.255.255 and hands every broadcast to every node. Replies
// leave from the node's own address to the port of the requester's address.
//
// Single-threaded: everything runs on the thread's Qt event loop; delayed replies use timers.

#include "sim/SimNode.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

class QTimer;
class QUdpSocket;

namespace sim {

class NodeSimulator : public QObject {
    Q_OBJECT
public:
    struct Options {
        int nodes = 3;
        std::uint16_t port = 6454;
        std::uint32_t firstAddress = 0x7F000002; // 127.0.0.2
        bool perPortReplies = false;             // one ArtPollReply per port, BindIndex 1 to 4
        int delayMs = 0;                         // reply delay ...
        int jitterMs = 0;       // ... plus or minus a uniform jitter (never below 0)
        double dropRate = 0.0;  // share of replies lost, 0 to 1
        std::uint32_t seed = 1; // of the delay and drop draws
        bool bindBroadcast = true;
        // Chatty nodes: besides replies on change (sent whenever a controller's ArtPoll asked
        // for them), every node sends its ArtPollReply to those controllers this often; 0: off.
        int unsolicitedMs = 0;
        int sharedIpNodes = 0; // the first N nodes (N >= 2) all use the first address
        int zeroMacNodes = 0;  // the first N nodes report MAC 00:00:00:00:00:00
    };

    static constexpr int kMaxNodes = 4096;

    explicit NodeSimulator(const Options& options, QObject* parent = nullptr);
    ~NodeSimulator() override;

    // Creates and binds the nodes. False (and the reason) if an address could not be bound.
    bool Start(QString* error = nullptr);

    const Options& options() const { return options_; }
    std::uint16_t port() const { return options_.port; }
    void SetPerPortReplies(bool on) { options_.perPortReplies = on; }
    void SetDelay(int delayMs, int jitterMs);
    void SetDropRate(double rate) { options_.dropRate = rate; }

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    SimNode& node(int index) { return *nodes_.at(static_cast<std::size_t>(index)); }
    const std::vector<SimNode*>& nodes() const { return nodes_; }
    // The node bound to (or reporting) an address; nullptr if none.
    SimNode* NodeAt(std::uint32_t address);

    // A set-up step run on every node, now and for nodes created later (add-ons register
    // their opcode handlers here).
    void AddNodeSetup(std::function<void(SimNode&)> setup);

    // One line per node: address, MAC, name, universes, IP settings, counters.
    QString StatusLine(int index) const;
    QString StatusText() const;

    // Event lines (what each node received and did); the program prints them.
    std::function<void(const QString&)> log;
    void Log(const QString& line) const {
        if (log)
            log(line);
    }

    // Draws of the reply path.
    bool DropNext();
    int NextDelayMs();

    // A UDP port free on 0.0.0.0 at the moment of the call, for tests.
    static std::uint16_t PickFreePort();

    // Default identity of node k: MAC 02:4E:56:00:hi:lo (k+1), names, universes and IP.
    static NodeState DefaultState(int index, std::uint32_t address);

signals:
    void datagramHandled(int node, quint16 opcode);

private:
    void ReadBroadcasts();
    void SendUnsolicitedReplies();

    Options options_;
    std::vector<SimNode*> nodes_; // children of this object
    std::vector<std::function<void(SimNode&)>> setups_;
    QUdpSocket* broadcast_ = nullptr;
    QTimer* unsolicited_ = nullptr;
    std::mt19937 random_;
    std::vector<std::uint8_t> scratch_;
};

} // namespace sim
