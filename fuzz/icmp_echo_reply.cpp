// ICMP echo replies as the ping reads them, from a datagram socket (message only) and from a
// raw socket (IPv4 header first). A reply is taken only with a good checksum, and what it
// reports lies inside the bytes received. A request we build, answered as a node would,
// reads back as what was sent.

#include "FuzzCheck.h"
#include "net/IcmpPacket.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes = fuzzcheck::Bytes(data, size);
    for (const bool withIpHeader : {false, true}) {
        const std::optional<icmp::EchoReply> reply = icmp::ParseEchoReply(bytes, withIpHeader);
        if (!reply)
            continue;
        const std::size_t ipHeader =
            withIpHeader ? static_cast<std::size_t>(data[0] & 0x0F) * 4 : 0;
        FUZZ_CHECK(ipHeader + icmp::kHeaderSize + reply->payloadSize == size);
        FUZZ_CHECK(icmp::Checksum(bytes.subspan(ipHeader)) == 0);
        FUZZ_CHECK(reply->ttl.has_value() == withIpHeader);
    }

    // Round trip: the input as the payload of a request, turned into its reply.
    std::vector<std::uint8_t> message(icmp::kHeaderSize + size);
    const std::uint16_t id = size >= 2 ? static_cast<std::uint16_t>(data[0] << 8 | data[1]) : 7;
    const std::uint16_t sequence = static_cast<std::uint16_t>(size);
    FUZZ_CHECK(icmp::BuildEchoRequest(message, id, sequence, bytes) == message.size());
    FUZZ_CHECK(icmp::Checksum(message) == 0);
    message[icmp::kType] = icmp::kEchoReply;
    message[icmp::kChecksum] = message[icmp::kChecksum + 1] = 0;
    const std::uint16_t sum = icmp::Checksum(message);
    message[icmp::kChecksum] = static_cast<std::uint8_t>(sum >> 8);
    message[icmp::kChecksum + 1] = static_cast<std::uint8_t>(sum);
    const std::optional<icmp::EchoReply> echoed = icmp::ParseEchoReply(message, false);
    FUZZ_CHECK(echoed && echoed->identifier == id && echoed->sequence == sequence &&
               echoed->payloadSize == size);
    return 0;
}
