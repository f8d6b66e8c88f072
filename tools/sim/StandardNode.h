#pragma once
// Which simulated nodes play a strict Art-Net 4 node rather than a NOVAGATE node. A standard
// node (NodeState::standard):
// - answers ArtPoll with one ArtPollReply per port, BindIndex 1 to 4;
// - answers ArtTodRequest and ArtTodControl AtcFlush, and ignores ArtTodControl AtcNone;
// - sends ArtTodData with Port 1 and the port's BindIndex, to the directed broadcast address;
// - passes an ArtRdm on only when its UID is in the port's table of devices (or a broadcast).
// The handlers that differ consult the flag (ArtNetNodeBehaviour, RdmNodeBus).

#include <QString>

#include <vector>

namespace sim {

class NodeSimulator;

// Marks nodes as standard, now and for nodes created later: standard[k] for node k (0-based);
// nodes past the end of the list stay NOVAGATE nodes.
void MarkStandardNodes(NodeSimulator& simulator, std::vector<bool> standard);

// Reads a list of 1-based node numbers such as "1,3-4" for `nodes` nodes. False (and why) for
// a malformed list or a number outside 1..nodes.
bool ParseNodeList(const QString& text, int nodes, std::vector<bool>* standard, QString* error);

} // namespace sim
