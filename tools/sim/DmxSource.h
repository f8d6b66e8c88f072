#pragma once
// A node as a DMX source: it sends ArtDmx of a universe to an address, as a console or an
// input port would, so the tool's monitor has something to show.

#include "sim/SimNode.h"

#include <QHostAddress>

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

// ArtDmx of `universe` (15 bits: SubUni low byte, Net bits 14-8) carrying `levels` (at most
// 512; an odd count is padded with one zero, as the protocol asks for an even length).
std::vector<std::uint8_t> BuildArtDmx(std::uint8_t sequence, std::uint16_t universe,
                                      std::span<const std::uint8_t> levels);

// Sends one ArtDmx from the node's own address, with the node's next sequence number (1 to
// 255, 0 is skipped as it means "no sequence"). Goes through the reply path: delay, jitter
// and drop rate apply.
void SendArtDmx(SimNode& node, std::uint16_t universe, std::span<const std::uint8_t> levels,
                const QHostAddress& to, std::uint16_t toPort);
// The node's next sequence number is lost: the following ArtDmx shows a gap.
void SkipArtDmxSequence(SimNode& node);

} // namespace sim
