#pragma once
// The Art-Net node: ArtPoll, ArtAddress, ArtIpProg and ArtDmx, as a four-port DMX output node.

#include "sim/SimNode.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

// Registers the node's handlers (NodeSimulator does this for every node).
void InstallArtNetNode(SimNode& node);

// ArtPollReply (239 bytes). port < 0: all four ports, BindIndex 1; port 0..3: that port
// alone as port 1 of a bound node, BindIndex port + 1.
std::vector<std::uint8_t> BuildPollReply(const NodeState& state, int port = -1);
std::vector<std::uint8_t> BuildIpProgReply(const NodeState& state);

// Sends the node's ArtPollReply (one per port in per-port mode) to a controller.
void SendPollReplies(SimNode& node, const QHostAddress& to);
// A change of the node's conditions: an unsolicited ArtPollReply to every controller that
// asked for one in its ArtPoll (Flags bit 1), except `alreadyAnswered`.
void AnnounceChange(SimNode& node, const QHostAddress& alreadyAnswered = QHostAddress());

// True if the ArtPoll asks this node to answer (targeted mode filters on port-address).
bool PollConcerns(const NodeState& state, std::span<const std::uint8_t> poll);
// Applies an ArtAddress: bit 7 set takes the low bits, 0x00 goes back to the factory value,
// anything else (0x7F) leaves a switch alone; non-empty names replace the names; AcnPriority
// 0..200 replaces the priority, 255 (and the invalid 201..254) leaves it.
void ApplyAddress(NodeState& state, const NodeState& factory, std::span<const std::uint8_t> packet);
// Applies an ArtIpProg Command; returns true if the IP address changed.
bool ApplyIpProg(NodeState& state, const NodeState& factory, std::span<const std::uint8_t> packet);
// Counts an ArtDmx per port-address and keeps its data.
void RecordDmx(NodeState& state, std::span<const std::uint8_t> packet, bool broadcast = false);

} // namespace sim
