// The system part of ping: ICMP sockets, read without waiting.

#include "net/IcmpClient.h"
#include "net/IcmpPacket.h"
#include "net/Ipv4.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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

SocketEchoTransport::DestinationGuard& Guard() {
    static SocketEchoTransport::DestinationGuard guard;
    return guard;
}

std::uint16_t NextIdentifier() {
    static std::atomic<unsigned> instances{0};
    return static_cast<std::uint16_t>((static_cast<unsigned>(::getpid()) + 0x101u * instances++) &
                                      0xFFFFu);
}

} // namespace

struct SocketEchoTransport::Socket {
    SocketHandle handle;
    std::chrono::steady_clock::time_point sentAt{};
};

SocketEchoTransport::SocketEchoTransport() : identifier_(NextIdentifier()) {}
SocketEchoTransport::~SocketEchoTransport() = default;

std::string SocketEchoTransport::Unavailable() {
    SocketHandle socket;
    return OpenSocket(socket);
}

void SocketEchoTransport::SetDestinationGuard(DestinationGuard guard) {
    Guard() = std::move(guard);
}

void SocketEchoTransport::Send(std::uint32_t address, std::uint16_t sequence) {
    if (Guard() && !Guard()(address))
        throw IcmpError(IcmpError::Kind::SendFailed,
                        "ping " + FormatDotted(address) + ": destination refused");
    // One socket per ping: a late answer to an earlier ping cannot be taken for this one.
    auto socket = std::make_unique<Socket>();
    if (std::string why = OpenSocket(socket->handle); !why.empty())
        throw IcmpError(IcmpError::Kind::NoSocket, why);
    if (!socket->handle.raw) {
        const int on = 1;
        ::setsockopt(socket->handle.fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }

    std::array<std::uint8_t, kPayloadSize> payload{};
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>('a' + i % 23);
    std::array<std::uint8_t, icmp::kHeaderSize + kPayloadSize> request{};
    const std::size_t length = icmp::BuildEchoRequest(request, identifier_, sequence, payload);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    socket->sentAt = std::chrono::steady_clock::now();
    if (::sendto(socket->handle.fd, request.data(), length, 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        throw IcmpError(IcmpError::Kind::SendFailed,
                        "ping " + FormatDotted(address) + ": " + std::strerror(errno));
    socket_ = std::move(socket);
}

std::optional<EchoStatus> SocketEchoTransport::TakeReply(std::uint16_t sequence) {
    if (!socket_)
        return std::nullopt;
    std::array<std::uint8_t, 1500> buffer{};
    for (;;) {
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
        const ssize_t received = ::recvmsg(socket_->handle.fd, &message, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return std::nullopt; // nothing (more) waiting
        const auto arrived = std::chrono::steady_clock::now();
        const std::optional<icmp::EchoReply> reply = icmp::ParseEchoReply(
            std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(received)),
            socket_->handle.raw);
        if (!reply || reply->sequence != sequence ||
            (socket_->handle.raw && reply->identifier != identifier_))
            continue;
        std::uint8_t ttl = reply->ttl.value_or(0);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                int value = 0;
                std::memcpy(&value, CMSG_DATA(c), sizeof value);
                ttl = static_cast<std::uint8_t>(value);
            }
        EchoStatus status;
        status.sequence = sequence;
        status.bytesReceived = static_cast<std::int32_t>(reply->payloadSize);
        status.fromAddress = FormatDotted(ntohl(from.sin_addr.s_addr));
        status.roundTripMs = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(arrived - socket_->sentAt)
                .count());
        status.ttl = ttl;
        return status;
    }
}

} // namespace net
