#pragma once
// The 512 levels of one DMX universe, and the limits of the universe numbers.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dmx {

inline constexpr std::size_t kChannels = 512;
using DmxFrame = std::array<std::uint8_t, kChannels>;

// 15-bit Art-Net port-address.
inline constexpr std::int32_t kMaxUniverse = 32767;

} // namespace dmx
