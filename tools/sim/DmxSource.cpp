#include "sim/DmxSource.h"

#include "sim/SimWire.h"

#include <algorithm>

namespace sim {

namespace {
constexpr std::size_t kSequence = 12;
constexpr std::size_t kSubUni = 14;
constexpr std::size_t kNet = 15;
constexpr std::size_t kLength = 16;
constexpr std::size_t kData = 18;

struct DmxSourceState {
    std::uint8_t sequence = 0;
};
} // namespace

std::vector<std::uint8_t> BuildArtDmx(std::uint8_t sequence, std::uint16_t universe,
                                      std::span<const std::uint8_t> levels) {
    const std::size_t count = std::min<std::size_t>(levels.size(), 512);
    const std::size_t length = count + (count % 2);
    std::vector<std::uint8_t> packet = wire::NewPacket(wire::kOpDmx, kData + length);
    packet[kSequence] = sequence;
    packet[kSubUni] = static_cast<std::uint8_t>(universe & 0xFF);
    packet[kNet] = static_cast<std::uint8_t>((universe >> 8) & 0x7F);
    wire::PutBigEndian16(packet, kLength, static_cast<std::uint16_t>(length));
    std::copy_n(levels.begin(), count, packet.begin() + kData);
    return packet;
}

namespace {
std::uint8_t NextSequence(SimNode& node) {
    auto& source = node.Extension<DmxSourceState>();
    source.sequence = static_cast<std::uint8_t>(source.sequence == 255 ? 1 : source.sequence + 1);
    return source.sequence;
}
} // namespace

void SkipArtDmxSequence(SimNode& node) {
    NextSequence(node);
}

void SendArtDmx(SimNode& node, std::uint16_t universe, std::span<const std::uint8_t> levels,
                const QHostAddress& to, std::uint16_t toPort) {
    node.Reply(BuildArtDmx(NextSequence(node), universe, levels), to, toPort);
}

} // namespace sim
