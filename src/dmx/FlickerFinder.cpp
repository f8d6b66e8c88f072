#include "dmx/FlickerFinder.h"

#include <algorithm>

namespace dmx {

void FlickerFinder::Arm(const DmxFrame& levels) {
    armed_ = true;
    armedLevels_ = last_ = levels;
    moved_.fill(false);
}

void FlickerFinder::Clear() {
    armed_ = false;
    moved_.fill(false);
}

bool FlickerFinder::Take(const DmxFrame& levels) {
    if (!armed_)
        return false;
    bool changed = false;
    for (std::size_t i = 0; i < kChannels; ++i) {
        if (levels[i] == last_[i])
            continue;
        // Every move changes the mark: a first move marks the channel, a move back to the
        // armed level or across it turns the mark.
        changed = true;
        moved_[i] = true;
    }
    last_ = levels;
    return changed;
}

ChannelMove FlickerFinder::Move(std::size_t channelIndex) const {
    if (!armed_ || channelIndex >= kChannels || !moved_[channelIndex])
        return ChannelMove::Still;
    const std::uint8_t now = last_[channelIndex], then = armedLevels_[channelIndex];
    return now == then ? ChannelMove::Back : now > then ? ChannelMove::Up : ChannelMove::Down;
}

std::size_t FlickerFinder::MovedCount() const {
    return armed_ ? static_cast<std::size_t>(std::count(moved_.begin(), moved_.end(), true)) : 0;
}

} // namespace dmx
