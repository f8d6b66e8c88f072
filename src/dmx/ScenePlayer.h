#pragma once
// The scene player: one step per 40 ms tick, cross-fading through the scene list in a loop.
// Plain C++: the caller hands in the table, the number of rows and the frame to write.

#include "dmx/DmxFrame.h"
#include "dmx/SceneTable.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace dmx {

inline constexpr std::uint32_t kPlayerTickMs = 40;

enum SceneState : std::uint8_t { SceneStart = 0, SceneFade = 1, SceneHold = 2, SceneNext = 3 };

struct ScenePlayer {
    bool PlayerRunning = false;
    std::uint8_t PlayerState = SceneStart;
    std::uint8_t CurrentScene = 0; // the scene being left
    std::uint32_t TargetScene = 0; // the scene being faded to
    std::uint32_t FadeTicks = 0;
    std::uint32_t HoldTicks = 0;
    std::uint8_t FaderRefreshToggle = 0; // every second step refreshes the faders
};

struct PlayerStepResult {
    bool idle = false;          // no rows: nothing ran
    bool movedOn = false;       // the hold ended: CurrentScene is the scene just reached
    bool refreshFaders = false; // the faders should follow the frame now
};

// One step over the first rowCount scenes (at most the table's 256).
// Channels equal in both scenes are left alone during a fade, so a fader move on them holds.
PlayerStepResult ScenePlayerStep(ScenePlayer& player,
                                 std::span<Scene, SceneTable::kCapacity> scenes,
                                 std::size_t rowCount, DmxFrame& frame);

} // namespace dmx
