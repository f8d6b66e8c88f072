#pragma once
// ICMP echo messages (RFC 792): the request we send and the reply we take back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace icmp {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::uint8_t kEchoReply = 0;
inline constexpr std::uint8_t kEchoRequest = 8;
// Offsets in the ICMP message.
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kCode = 1;
inline constexpr std::size_t kChecksum = 2;
inline constexpr std::size_t kIdentifier = 4;
inline constexpr std::size_t kSequence = 6;
// Offsets in the IPv4 header a raw socket hands over in front of the message.
inline constexpr std::size_t kIpMinHeader = 20;
inline constexpr std::size_t kIpTtl = 8;
inline constexpr std::size_t kIpProtocol = 9;
inline constexpr std::uint8_t kProtocolIcmp = 1;

// The Internet checksum: ones' complement of the ones' complement sum of 16-bit words.
std::uint16_t Checksum(std::span<const std::uint8_t> data);

// Writes an echo request with the payload into out; returns its length, 0 when out is short.
std::size_t BuildEchoRequest(std::span<std::uint8_t> out, std::uint16_t identifier,
                             std::uint16_t sequence, std::span<const std::uint8_t> payload);

struct EchoReply {
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    std::size_t payloadSize = 0;
    std::optional<std::uint8_t> ttl; // from the IP header, when there is one
};

// An echo reply with a correct checksum, or nothing. withIpHeader: the data starts with the
// IPv4 header (raw sockets); otherwise with the ICMP message (datagram ICMP sockets).
std::optional<EchoReply> ParseEchoReply(std::span<const std::uint8_t> data, bool withIpHeader);

} // namespace icmp
