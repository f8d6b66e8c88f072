#pragma once
// The window's ICMP echo component: a host, a receive time-out, and a ping that is sent at
// once and answered later: the caller polls it (from a short timer), so the window's thread
// never waits for an answer. The system part sits behind EchoTransport.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// One echo request and its answer, without waiting.
class EchoTransport {
public:
    virtual ~EchoTransport() = default;
    // Sends an echo request to address (first octet in the high byte). Throws IcmpError when
    // no request can be sent.
    virtual void Send(std::uint32_t address, std::uint16_t sequence) = 0;
    // The echo reply of that sequence number, from whatever source, if it has arrived; never
    // waits. roundTripMs is measured from the send to the reply's arrival.
    virtual std::optional<EchoStatus> TakeReply(std::uint16_t sequence) = 0;
};

// The system's ICMP: a datagram ICMP socket where the system allows one, else a raw socket.
class SocketEchoTransport : public EchoTransport {
public:
    SocketEchoTransport();
    ~SocketEchoTransport() override;
    void Send(std::uint32_t address, std::uint16_t sequence) override;
    std::optional<EchoStatus> TakeReply(std::uint16_t sequence) override;

    // Why neither socket can be opened here and how to allow one; empty when one can.
    static std::string Unavailable();

    // Checked before every echo request of the process (address with its first octet in the
    // high byte); a refused one throws IcmpError(SendFailed). Tests keep pings on loopback.
    using DestinationGuard = std::function<bool(std::uint32_t)>;
    static void SetDestinationGuard(DestinationGuard guard);

private:
    struct Socket;
    std::unique_ptr<Socket> socket_;
    std::uint16_t identifier_;
};

// The address a ping goes to: dotted decimal, read here and never by the system's resolver
// (which reads "192.168.001.020" as octal); leading zeros are decimal. Anything else, names
// included, throws IcmpError(BadHost): a name lookup could hold the window for seconds.
std::uint32_t PingAddress(const std::string& host);

class IcmpClient {
public:
    using Clock = std::chrono::steady_clock;

    explicit IcmpClient(std::unique_ptr<EchoTransport> transport);

    std::string Host;
    std::chrono::milliseconds ReceiveTimeout{500};
    std::function<void(const EchoStatus&)> OnReply;

    // Sends one echo request to Host. Throws IcmpError (nothing is then pending).
    void Send(Clock::time_point now);
    // While a ping is pending: raises OnReply once with its answer, or with a time-out once
    // ReceiveTimeout has passed since the send; true when the ping is over.
    bool Poll(Clock::time_point now);
    bool Pending() const { return pending_; }
    // The address of the last ping, dotted.
    const std::string& ResolvedAddress() const { return resolved_; }

    void SetTransport(std::unique_ptr<EchoTransport> transport) {
        transport_ = std::move(transport);
    }

private:
    std::unique_ptr<EchoTransport> transport_;
    std::uint16_t sequence_ = 0;
    std::string resolved_;
    bool pending_ = false;
    Clock::time_point sentAt_{};
};

} // namespace net
