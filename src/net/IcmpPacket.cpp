#include "net/IcmpPacket.h"

#include <algorithm>

namespace icmp {
namespace {

std::uint16_t ReadU16(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] << 8 | data[offset + 1]);
}

void WriteU16(std::span<std::uint8_t> data, std::size_t offset, std::uint16_t value) {
    data[offset] = static_cast<std::uint8_t>(value >> 8);
    data[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < data.size(); i += 2)
        sum += ReadU16(data, i);
    if (i < data.size())
        sum += static_cast<std::uint32_t>(data[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::size_t BuildEchoRequest(std::span<std::uint8_t> out, std::uint16_t identifier,
                             std::uint16_t sequence, std::span<const std::uint8_t> payload) {
    const std::size_t length = kHeaderSize + payload.size();
    if (out.size() < length)
        return 0;
    const std::span<std::uint8_t> message = out.first(length);
    std::fill(message.begin(), message.end(), 0);
    message[kType] = kEchoRequest;
    message[kCode] = 0;
    WriteU16(message, kIdentifier, identifier);
    WriteU16(message, kSequence, sequence);
    std::copy(payload.begin(), payload.end(), message.begin() + kHeaderSize);
    WriteU16(message, kChecksum, Checksum(message));
    return length;
}

std::optional<EchoReply> ParseEchoReply(std::span<const std::uint8_t> data, bool withIpHeader) {
    EchoReply reply;
    if (withIpHeader) {
        if (data.size() < kIpMinHeader || data[0] >> 4 != 4)
            return std::nullopt;
        const std::size_t headerSize = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        if (headerSize < kIpMinHeader || headerSize > data.size() ||
            data[kIpProtocol] != kProtocolIcmp)
            return std::nullopt;
        reply.ttl = data[kIpTtl];
        data = data.subspan(headerSize);
    }
    if (data.size() < kHeaderSize || data[kType] != kEchoReply || data[kCode] != 0 ||
        Checksum(data) != 0)
        return std::nullopt;
    reply.identifier = ReadU16(data, kIdentifier);
    reply.sequence = ReadU16(data, kSequence);
    reply.payloadSize = data.size() - kHeaderSize;
    return reply;
}

} // namespace icmp
