#include "rdm/TodDiscovery.h"

#include "artnet/ArtNetPacket.h"

#include <algorithm>

namespace rdm {

std::size_t BuildTodRequest(std::span<std::uint8_t> buffer, std::uint16_t portAddress) {
    artnet::BeginPacket(buffer, kTodRequestLength, kOpTodRequest);
    buffer[kTodRequestNetOffset] = static_cast<std::uint8_t>((portAddress >> 8) & 0x7F);
    buffer[kTodRequestCommandOffset] = kTodFull;
    buffer[kTodRequestAdCountOffset] = 1;
    buffer[kTodRequestAddressOffset] = static_cast<std::uint8_t>(portAddress & 0xFF);
    return kTodRequestLength;
}

void TodDiscovery::Started(std::span<const std::uint16_t> portAddresses, std::string host,
                           Clock::time_point now) {
    count_ = 0;
    for (std::uint16_t portAddress : portAddresses) {
        const auto end = asked_.begin() + static_cast<std::ptrdiff_t>(count_);
        if (count_ == asked_.size() || std::any_of(asked_.begin(), end, [&](const Asked& a) {
                return a.portAddress == portAddress;
            }))
            continue;
        asked_[count_++] = {portAddress, false};
    }
    host_ = std::move(host);
    startedAt_ = now;
    waiting_ = true;
}

void TodDiscovery::Answered(std::uint16_t portAddress) {
    for (std::size_t i = 0; i < count_; ++i)
        if (asked_[i].portAddress == portAddress)
            asked_[i].answered = true;
}

std::vector<std::uint16_t> TodDiscovery::Unanswered(Clock::time_point now) {
    std::vector<std::uint16_t> due;
    if (!waiting_ || now - startedAt_ < kAnswerTime)
        return due;
    waiting_ = false;
    for (std::size_t i = 0; i < count_; ++i)
        if (!asked_[i].answered)
            due.push_back(asked_[i].portAddress);
    return due;
}

} // namespace rdm
