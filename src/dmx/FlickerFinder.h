#pragma once
// The flicker finder: from the moment it is armed, which channels of the watched universe
// moved, packet by packet. A channel that went up and is up, went down and is down, or moved
// and is back at its armed level, keeps that mark until the finder is cleared, so a change
// that lasted one packet is still there to see.

#include "dmx/DmxFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dmx {

enum class ChannelMove : std::uint8_t { Still, Up, Down, Back };

class FlickerFinder {
public:
    void Arm(const DmxFrame& levels); // marks are taken against these levels
    void Clear();
    bool Armed() const { return armed_; }
    // One received frame of the watched universe; true when any channel's mark changed.
    bool Take(const DmxFrame& levels);
    ChannelMove Move(std::size_t channelIndex) const;
    std::uint8_t ArmedLevel(std::size_t channelIndex) const { return armedLevels_[channelIndex]; }
    std::size_t MovedCount() const;

private:
    bool armed_ = false;
    DmxFrame armedLevels_{}, last_{};
    std::array<bool, kChannels> moved_{};
};

} // namespace dmx
