#pragma once
// The window's ICMP echo component: a host, a receive time-out and a blocking ping that
// reports each answer or time-out once. The system part sits behind EchoTransport.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace net {

struct EchoStatus {
    std::int32_t bytesReceived = 0; // 0 on a time-out
    std::string fromAddress;        // dotted source of the reply
    std::uint16_t sequence = 0;
    std::uint32_t roundTripMs = 0;
    std::uint8_t ttl = 0;
};

class IcmpError : public std::runtime_error {
public:
    enum class Kind { NoSocket, BadHost, SendFailed };
    IcmpError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

// One echo request and its answer.
class EchoTransport {
public:
    virtual ~EchoTransport() = default;
    // Sends an echo request to address (first octet in the high byte) and waits at most timeout
    // for the echo reply of that sequence number, from whatever source. A time-out gives 0 bytes.
    // Throws IcmpError when no request can be sent.
    virtual EchoStatus Echo(std::uint32_t address, std::uint16_t sequence,
                            std::chrono::milliseconds timeout) = 0;
};

// The system's ICMP: a datagram ICMP socket where the system allows one, else a raw socket.
class SocketEchoTransport : public EchoTransport {
public:
    SocketEchoTransport();
    EchoStatus Echo(std::uint32_t address, std::uint16_t sequence,
                    std::chrono::milliseconds timeout) override;

    // Why neither socket can be opened here and how to allow one; empty when one can.
    static std::string Unavailable();

private:
    std::uint16_t identifier_;
};

// Dotted text, or a name the resolver knows; throws IcmpError(BadHost).
std::uint32_t ResolveIpv4(const std::string& host);

class IcmpClient {
public:
    explicit IcmpClient(std::unique_ptr<EchoTransport> transport);

    std::string Host;
    std::chrono::milliseconds ReceiveTimeout{500};
    std::function<void(const EchoStatus&)> OnReply;

    // Resolves Host, sends one echo request and raises OnReply once with its answer or time-out.
    // Throws IcmpError.
    void Ping();
    // The address Host resolved to at the last ping, dotted.
    const std::string& ResolvedAddress() const { return resolved_; }

    void SetTransport(std::unique_ptr<EchoTransport> transport) {
        transport_ = std::move(transport);
    }

private:
    std::unique_ptr<EchoTransport> transport_;
    std::uint16_t sequence_ = 0;
    std::string resolved_;
};

} // namespace net
