#pragma once
// Where an ArtDmx of the DMX page goes. Unicast (the default) sends one copy to each known
// node that outputs the universe, as Art-Net asks of controllers, and nothing while no such
// node is known; broadcast reaches every node on the subnet, for networks that need it.

#include "artnet/NodeProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dmx {

enum class DmxSendMode { Broadcast, Unicast };

// "[DMX] Send" of config.cfg: "broadcast" (any case) chooses broadcast, anything else unicast.
DmxSendMode ParseDmxSendMode(const std::string& value);

// The addresses of the nodes with an output port on `universe`, each once, in table order.
std::vector<artnet::Ipv4> UnicastTargets(const artnet::NodeTable& nodes, std::uint16_t universe);

} // namespace dmx
