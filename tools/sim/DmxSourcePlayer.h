#pragma once
// Several DMX sources played by the simulator's nodes, as consoles or input ports sending the
// same or different universes: each at its own rate, some losing a sequence number on
// purpose, so the tool's monitor shows who sends what and the gaps it counts.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

class NodeSimulator;

struct DmxSourceOption {
    std::uint16_t universe = 0; // 15-bit port-address
    int rate = 44;              // packets per second, 1..1000
    int gapEvery = 0;           // one sequence number skipped every this many packets; 0: never
};

// "UNIVERSE:RATE[:GAP]", e.g. "7:44:100". Empty on an error, which `error` then explains.
std::optional<DmxSourceOption> ParseDmxSourceOption(const QString& text, QString* error);

// Packets a source at `rate` has sent by `elapsedNs` after its start (the first at 0).
std::int64_t PacketsDueBy(int rate, std::int64_t elapsedNs);

// Source k is sent by node k from the node's own address.
class DmxSourcePlayer : public QObject {
public:
    DmxSourcePlayer(NodeSimulator& simulator, std::vector<DmxSourceOption> sources, QHostAddress to,
                    std::uint16_t toPort);
    void Start();
    void Stop(int source); // that source falls silent
    std::int64_t Sent(int source) const {
        return played_.at(static_cast<std::size_t>(source)).sent;
    }

private:
    struct Played {
        DmxSourceOption source;
        std::int64_t sent = 0;
        bool stopped = false;
    };
    void Play();

    NodeSimulator& simulator_;
    std::vector<Played> played_;
    QHostAddress to_;
    std::uint16_t toPort_;
    QElapsedTimer clock_;
    QTimer timer_;
};

} // namespace sim
