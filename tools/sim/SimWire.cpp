#include "sim/SimWire.h"

#include <algorithm>
#include <cstdio>

namespace sim::wire {

namespace {
constexpr std::array<std::uint8_t, 8> kId = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
}

bool IsArtNet(std::span<const std::uint8_t> datagram) {
    return datagram.size() >= 10 && std::equal(kId.begin(), kId.end(), datagram.begin());
}

std::uint16_t OpCodeOf(std::span<const std::uint8_t> datagram) {
    if (!IsArtNet(datagram))
        return 0;
    return static_cast<std::uint16_t>(datagram[8] | (datagram[9] << 8));
}

std::uint8_t At(std::span<const std::uint8_t> datagram, std::size_t offset) {
    return offset < datagram.size() ? datagram[offset] : 0;
}

std::uint16_t BigEndian16At(std::span<const std::uint8_t> datagram, std::size_t offset) {
    return static_cast<std::uint16_t>((At(datagram, offset) << 8) | At(datagram, offset + 1));
}

std::uint32_t BigEndian32At(std::span<const std::uint8_t> datagram, std::size_t offset) {
    return (std::uint32_t{BigEndian16At(datagram, offset)} << 16) |
           BigEndian16At(datagram, offset + 2);
}

std::string TextAt(std::span<const std::uint8_t> datagram, std::size_t offset, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && offset + i < datagram.size(); ++i) {
        const std::uint8_t c = datagram[offset + i];
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::vector<std::uint8_t> NewPacket(std::uint16_t opcode, std::size_t length) {
    std::vector<std::uint8_t> packet(std::max(length, kHeaderLength), 0);
    std::copy(kId.begin(), kId.end(), packet.begin());
    packet[8] = static_cast<std::uint8_t>(opcode & 0xFF);
    packet[9] = static_cast<std::uint8_t>(opcode >> 8);
    packet[10] = 0;
    packet[11] = 14;
    return packet;
}

void PutBigEndian16(std::vector<std::uint8_t>& packet, std::size_t offset, std::uint16_t value) {
    packet.at(offset) = static_cast<std::uint8_t>(value >> 8);
    packet.at(offset + 1) = static_cast<std::uint8_t>(value);
}

void PutBigEndian32(std::vector<std::uint8_t>& packet, std::size_t offset, std::uint32_t value) {
    PutBigEndian16(packet, offset, static_cast<std::uint16_t>(value >> 16));
    PutBigEndian16(packet, offset + 2, static_cast<std::uint16_t>(value));
}

void PutText(std::vector<std::uint8_t>& packet, std::size_t offset, std::size_t size,
             const std::string& text) {
    const std::size_t n = std::min(text.size(), size > 0 ? size - 1 : 0);
    for (std::size_t i = 0; i < n; ++i)
        packet.at(offset + i) = static_cast<std::uint8_t>(text[i]);
}

std::string DottedText(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

std::string MacText(const std::array<std::uint8_t, 6>& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

} // namespace sim::wire
