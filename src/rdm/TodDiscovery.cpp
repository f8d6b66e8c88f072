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

void TodDiscovery::Started(std::span<const std::uint16_t> portAddresses, Clock::time_point now) {
    count_ = 0;
    for (std::uint16_t portAddress : portAddresses) {
        const auto end = asked_.begin() + static_cast<std::ptrdiff_t>(count_);
        if (count_ == asked_.size() || std::any_of(asked_.begin(), end, [&](const Asked& a) {
                return a.portAddress == portAddress;
            }))
            continue;
        asked_[count_++] = {portAddress, false};
    }
    phase_ = Phase::Discovering;
    dueAt_ = now + kDiscoveryTime;
}

void TodDiscovery::Answered(std::uint16_t portAddress, bool usable) {
    for (std::size_t i = 0; i < count_; ++i)
        if (asked_[i].portAddress == portAddress && usable)
            asked_[i].usable = true;
}

std::vector<std::uint16_t> TodDiscovery::WithoutTable() const {
    std::vector<std::uint16_t> due;
    for (std::size_t i = 0; i < count_; ++i)
        if (!asked_[i].usable)
            due.push_back(asked_[i].portAddress);
    return due;
}

std::vector<std::uint16_t> TodDiscovery::Due(Clock::time_point now) {
    if (phase_ == Phase::Idle || now < dueAt_)
        return {};
    std::vector<std::uint16_t> due = WithoutTable();
    if (phase_ == Phase::Retried || due.empty()) {
        missing_ = phase_ == Phase::Retried ? due : std::vector<std::uint16_t>{};
        phase_ = Phase::Idle;
        return {};
    }
    phase_ = phase_ == Phase::Discovering ? Phase::Requested : Phase::Retried;
    dueAt_ = now + kAnswerTime;
    return due;
}

} // namespace rdm
