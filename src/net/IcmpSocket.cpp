// The system part of ping: ICMP sockets and the host name resolver.

#include "net/IcmpClient.h"
#include "net/IcmpPacket.h"
#include "net/Ipv4.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace net {
namespace {

constexpr std::size_t kPayloadSize = 32;

struct SocketHandle {
    int fd = -1;
    bool raw = false;
    SocketHandle() = default;
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    ~SocketHandle() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string PingGroupRange() {
    std::ifstream file("/proc/sys/net/ipv4/ping_group_range");
    std::string low, high;
    if (file >> low >> high)
        return low + " " + high;
    return {};
}

// A datagram ICMP socket where the system allows one, else a raw one; why not, when neither.
std::string OpenSocket(SocketHandle& socket) {
    socket.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (socket.fd >= 0)
        return {};
    const int datagramError = errno;
    socket.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (socket.fd >= 0) {
        socket.raw = true;
        return {};
    }
    const int rawError = errno;
    const std::string range = PingGroupRange();
    return std::string("Ping needs an ICMP socket and this system allows none (datagram ICMP: ") +
           std::strerror(datagramError) + "; raw: " + std::strerror(rawError) +
           "). Allow one for every user with  sysctl -w net.ipv4.ping_group_range=\"0 "
           "2147483647\"" +
           (range.empty() ? "" : "  (now \"" + range + "\")") +
           ", or give the program the raw-socket capability with  setcap cap_net_raw+ep "
           "<program file>";
}

std::uint16_t NextIdentifier() {
    static std::atomic<unsigned> instances{0};
    return static_cast<std::uint16_t>((static_cast<unsigned>(::getpid()) + 0x101u * instances++) &
                                      0xFFFFu);
}

} // namespace

SocketEchoTransport::SocketEchoTransport() : identifier_(NextIdentifier()) {}

std::string SocketEchoTransport::Unavailable() {
    SocketHandle socket;
    return OpenSocket(socket);
}

EchoStatus SocketEchoTransport::Echo(std::uint32_t address, std::uint16_t sequence,
                                     std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    SocketHandle socket;
    if (std::string why = OpenSocket(socket); !why.empty())
        throw IcmpError(IcmpError::Kind::NoSocket, why);
    if (!socket.raw) {
        const int on = 1;
        ::setsockopt(socket.fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }

    std::array<std::uint8_t, kPayloadSize> payload{};
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>('a' + i % 23);
    std::array<std::uint8_t, icmp::kHeaderSize + kPayloadSize> request{};
    const std::size_t length = icmp::BuildEchoRequest(request, identifier_, sequence, payload);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    const Clock::time_point start = Clock::now();
    if (::sendto(socket.fd, request.data(), length, 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) < 0)
        throw IcmpError(IcmpError::Kind::SendFailed,
                        "ping " + FormatDotted(address) + ": " + std::strerror(errno));

    EchoStatus status;
    status.sequence = sequence;
    const Clock::time_point deadline = start + timeout;
    std::array<std::uint8_t, 1500> buffer{};
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return status;
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd wait{socket.fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(remaining));
        if (ready < 0 && errno != EINTR)
            throw IcmpError(IcmpError::Kind::SendFailed,
                            std::string("ping: ") + std::strerror(errno));
        if (ready <= 0)
            continue;

        sockaddr_in from{};
        iovec io{buffer.data(), buffer.size()};
        alignas(cmsghdr) std::array<char, 64> control{};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t received = ::recvmsg(socket.fd, &message, MSG_DONTWAIT);
        if (received <= 0)
            continue;
        const std::optional<icmp::EchoReply> reply = icmp::ParseEchoReply(
            std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(received)),
            socket.raw);
        if (!reply || reply->sequence != sequence ||
            (socket.raw && reply->identifier != identifier_))
            continue;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);

        std::uint8_t ttl = reply->ttl.value_or(0);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                int value = 0;
                std::memcpy(&value, CMSG_DATA(c), sizeof value);
                ttl = static_cast<std::uint8_t>(value);
            }
        status.bytesReceived = static_cast<std::int32_t>(reply->payloadSize);
        status.fromAddress = FormatDotted(ntohl(from.sin_addr.s_addr));
        status.roundTripMs = static_cast<std::uint32_t>(elapsed.count());
        status.ttl = ttl;
        return status;
    }
}

std::uint32_t ResolveIpv4(const std::string& host) {
    if (host.empty())
        throw IcmpError(IcmpError::Kind::BadHost, "no host to ping");
    if (const std::optional<std::uint32_t> address = ParseDotted(host))
        return *address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); error != 0)
        throw IcmpError(IcmpError::Kind::BadHost, host + ": " + ::gai_strerror(error));
    std::uint32_t address = 0;
    if (found && found->ai_addr && found->ai_addr->sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, found->ai_addr, sizeof in);
        address = ntohl(in.sin_addr.s_addr);
    }
    ::freeaddrinfo(found);
    return address;
}

} // namespace net
