#pragma once
// RDM behind the simulated nodes: each node port carries a set of responders. The node
// answers ArtTodControl and ArtTodRequest with ArtTodData for the port-address asked for, and
// passes ArtRdm on to the responders of that port, returning their answers in ArtRdm. A
// standard node (StandardNode.h) does so as Art-Net 4 describes it.

#include "sim/RdmResponder.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class NodeSimulator;
struct NodeState;

inline constexpr std::size_t kMaxUidsPerTodData = 200;

// Per-node state (SimNode::Extension<RdmNodeBus>()).
struct RdmNodeBus {
    std::array<std::vector<RdmResponder>, 4> ports; // behind ports A to D
    // A standard node's table of devices per port: the UIDs its last discovery found. It
    // discovers at start and after AtcFlush (taking discoveryMs), so a responder plugged in
    // later is in the table only after a flush; ArtTodRequest answers with this table.
    std::array<std::vector<std::uint64_t>, 4> table;
    std::array<bool, 4> discovering{};
    int discoveryMs = 1500;
    std::uint64_t todDataSent = 0;
    std::uint64_t rdmAnswered = 0;
    std::uint64_t rdmUnanswered = 0; // ArtRdm for this node that got no answer
    std::uint64_t rdmNotInTable = 0; // standard node: ArtRdm for a UID not in the port's table
    // Standard node: ArtRdm refused for bytes after the checksum (or short of it), for coming
    // by broadcast (Art-Net 4 gives ArtRdm no broadcast), for an RdmVer other than 1.
    std::uint64_t rdmRefusedLength = 0;
    std::uint64_t rdmRefusedBroadcast = 0;
    std::uint64_t rdmRefusedVersion = 0;

    RdmResponder* Find(std::uint64_t uid);
};

struct RdmSimOptions {
    int respondersPerPort = 4; // behind each port that carries responders
    int ports = 1;             // ports A.. that carry responders
    int discoveryMs = 1500;    // a standard node's discovery after AtcFlush
};

// Plugs responder `i` (as DefaultRdmResponder numbers it) in behind port `port` of node
// `node` (0-based); false when the node or port does not exist or it is there already.
bool PlugResponder(NodeSimulator& simulator, int node, int port, int i);

// Responder i (from 0) behind port p (0 to 3) of node k: UID 7FF0:kkkkppii (the prototype
// manufacturer range of E1.20), distinct labels, three personalities (the second is
// current), start addresses that fall as i and k grow.
RdmResponder DefaultRdmResponder(int node, int port, int i);

// Fills every node's ports as the options say (now and for nodes created later) and
// registers the handlers of ArtTodControl, ArtTodRequest and ArtRdm.
void InstallRdmResponders(NodeSimulator& simulator, const RdmSimOptions& options = {});

// The ArtTodData packets for one port: at most 200 UIDs each, UidTotal and BlockCount set.
std::vector<std::vector<std::uint8_t>> BuildTodData(const NodeState& state, int port,
                                                    const std::vector<RdmResponder>& responders);

// One line per port with responders: UIDs, start addresses, identify.
QString RdmStatusText(NodeSimulator& simulator);

} // namespace sim
