#include "net/IcmpClient.h"

#include "net/Ipv4.h"

namespace net {

std::uint32_t PingAddress(const std::string& host) {
    if (host.empty())
        throw IcmpError(IcmpError::Kind::BadHost, "no host to ping");
    if (const std::optional<std::uint32_t> address = ParseDottedDecimal(host))
        return *address;
    throw IcmpError(IcmpError::Kind::BadHost,
                    "\"" + host + "\" is not an IPv4 address in the form a.b.c.d");
}

IcmpClient::IcmpClient(std::unique_ptr<EchoTransport> transport)
    : transport_(std::move(transport)) {}

void IcmpClient::Send(Clock::time_point now) {
    pending_ = false;
    const std::uint32_t address = PingAddress(Host);
    resolved_ = FormatDotted(address);
    ++sequence_;
    transport_->Send(address, sequence_);
    sentAt_ = now;
    pending_ = true;
}

bool IcmpClient::Poll(Clock::time_point now) {
    if (!pending_)
        return true;
    std::optional<EchoStatus> status = transport_->TakeReply(sequence_);
    if (!status && now - sentAt_ < ReceiveTimeout)
        return false;
    if (!status) {
        status.emplace();
        status->sequence = sequence_;
    }
    pending_ = false;
    if (OnReply)
        OnReply(*status);
    return true;
}

} // namespace net
