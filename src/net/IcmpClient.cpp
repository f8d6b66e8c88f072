#include "net/IcmpClient.h"

#include "net/Ipv4.h"

namespace net {

IcmpClient::IcmpClient(std::unique_ptr<EchoTransport> transport)
    : transport_(std::move(transport)) {}

void IcmpClient::Ping() {
    const std::uint32_t address = ResolveIpv4(Host);
    resolved_ = FormatDotted(address);
    ++sequence_;
    const EchoStatus status = transport_->Echo(address, sequence_, ReceiveTimeout);
    if (OnReply)
        OnReply(status);
}

} // namespace net
