#pragma once
// Where an ArtDmx of the DMX page goes. Broadcast (the default) reaches every node on the
// subnet; unicast sends one copy to each known node that outputs the universe, as Art-Net asks
// of controllers, and falls back to broadcast while no such node is known.

#include "artnet/NodeProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dmx {

enum class DmxSendMode { Broadcast, Unicast };

// "[DMX] Send" of config.cfg: "unicast" (any case) chooses unicast, anything else broadcast.
DmxSendMode ParseDmxSendMode(const std::string& value);

// The addresses of the nodes with an output port on `universe`, each once, in table order.
std::vector<artnet::Ipv4> UnicastTargets(const artnet::NodeTable& nodes, std::uint16_t universe);

} // namespace dmx
