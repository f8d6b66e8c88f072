/*
 * Reads the send mode word from the configuration, and lists the unicast destinations for a
 * universe from the node table.
 */
#include "dmx/DmxDestinations.h"

#include <algorithm>
#include <cctype>

namespace dmx {

DmxSendMode ParseDmxSendMode(const std::string& value) {
    // Every whitespace character is dropped, inner ones too, and the rest is lowered: " Broad Cast
    // " also gives broadcast.
    std::string word;
    for (const char c : value)
        if (!std::isspace(static_cast<unsigned char>(c)))
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return word == "broadcast" ? DmxSendMode::Broadcast : DmxSendMode::Unicast;
}

std::vector<artnet::Ipv4> UnicastTargets(const artnet::NodeTable& nodes, std::uint16_t universe) {
    std::vector<artnet::Ipv4> targets;
    for (int i = 0; i < nodes.NodeCount(); ++i) {
        const artnet::NodeEntry& node = nodes[i];
        bool outputs = false;
        // A node counts once any of its four ports is an output on the universe.
        for (std::size_t p = 0; p < 4; ++p)
            outputs = outputs || (node.output[p] && node.universe[p] == universe);
        // A zero address is skipped, and an address shared by two entries is sent to once.
        if (outputs && node.ip != artnet::Ipv4{} &&
            std::find(targets.begin(), targets.end(), node.ip) == targets.end())
            targets.push_back(node.ip);
    }
    return targets;
}

} // namespace dmx
