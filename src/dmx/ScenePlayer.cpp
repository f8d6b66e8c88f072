#include "dmx/ScenePlayer.h"

#include <algorithm>

namespace dmx {

namespace {

// Level at t ms of a fade of fadeMs from a to b; rounds toward b. 64-bit so that long fades
// (above about 16.8 million ms) do not overflow the product.
std::uint8_t FadeLevel(std::uint8_t a, std::uint8_t b, std::uint32_t fadeMs, std::uint32_t t) {
    const std::uint64_t remaining = fadeMs - t;
    if (a > b)
        return static_cast<std::uint8_t>(b +
                                         remaining * static_cast<std::uint64_t>(a - b) / fadeMs);
    return static_cast<std::uint8_t>(b - remaining * static_cast<std::uint64_t>(b - a) / fadeMs);
}

} // namespace

PlayerStepResult ScenePlayerStep(ScenePlayer& player,
                                 std::span<Scene, SceneTable::kCapacity> scenes,
                                 std::size_t rowCount, DmxFrame& frame) {
    PlayerStepResult result;
    // All 256 rows play: the count is not kept in 8 bits here.
    const std::size_t n = std::min(rowCount, SceneTable::kCapacity);
    if (n == 0) {
        result.idle = true;
        return result;
    }

    if (player.PlayerState == SceneStart) {
        player.FadeTicks = 0;
        player.HoldTicks = 0;
        player.PlayerState = SceneFade;
        Scene& leaving = scenes[player.CurrentScene];
        if (leaving.fadeMs == 0)
            leaving.fadeMs = 1;
    }

    switch (player.PlayerState) {
    case SceneFade: {
        const Scene& from = scenes[player.CurrentScene];
        const std::uint32_t fadeMs = from.fadeMs;
        const std::uint32_t t = kPlayerTickMs * player.FadeTicks;
        player.TargetScene = player.CurrentScene + 1u < n ? player.CurrentScene + 1u : 0u;
        const Scene& to = scenes[player.TargetScene];
        if (t > fadeMs) {
            player.FadeTicks = 0;
            player.PlayerState = SceneHold;
            frame = to.levels;
        } else {
            for (std::size_t j = 0; j < kChannels; ++j) {
                const std::uint8_t a = from.levels[j];
                const std::uint8_t b = to.levels[j];
                if (a != b)
                    frame[j] = FadeLevel(a, b, fadeMs, t);
            }
            ++player.FadeTicks;
        }
        break;
    }
    case SceneHold:
    case SceneNext: {
        if (player.PlayerState == SceneHold) {
            ++player.HoldTicks;
            if (kPlayerTickMs * player.HoldTicks <= scenes[player.CurrentScene].holdMs)
                break;
            player.PlayerState = SceneNext;
        }
        player.CurrentScene =
            static_cast<std::uint8_t>(player.CurrentScene + 1u < n ? player.CurrentScene + 1u : 0u);
        player.PlayerState = SceneStart;
        result.movedOn = true;
        break;
    }
    default:
        // A state byte outside the four states starts the cycle again.
        player.PlayerState = SceneStart;
        break;
    }

    if (player.FaderRefreshToggle == 0) {
        player.FaderRefreshToggle = 1;
    } else {
        player.FaderRefreshToggle = 0;
        result.refreshFaders = true;
    }
    return result;
}

} // namespace dmx
