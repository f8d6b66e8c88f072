// Scene player traces, one step per tick.

#include "dmx/ScenePlayer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using dmx::ScenePlayer;
using dmx::SceneTable;

struct PlayerRig {
    SceneTable table;
    ScenePlayer player;
    dmx::DmxFrame frame{};

    void Add(std::uint8_t channel1, std::uint32_t fadeMs, std::uint32_t holdMs) {
        dmx::Scene scene;
        scene.levels[0] = channel1;
        scene.fadeMs = fadeMs;
        scene.holdMs = holdMs;
        ASSERT_TRUE(table.Append(scene));
    }
    dmx::PlayerStepResult Step() {
        return dmx::ScenePlayerStep(player, table.Entries(), table.size(), frame);
    }
    // Channel 1 after each of `steps` steps.
    std::vector<int> Trace(int steps) {
        std::vector<int> levels;
        for (int i = 0; i < steps; ++i) {
            Step();
            levels.push_back(frame[0]);
        }
        return levels;
    }
    // Steps until the player moves on to the next scene; returns how many it took.
    int StepsToNextScene(int limit = 10000) {
        for (int i = 1; i <= limit; ++i)
            if (Step().movedOn)
                return i;
        return -1;
    }
};

TEST(ScenePlayer, FadeInterpolatesTowardTargetThenCopiesIt) {
    struct Case {
        std::uint8_t from, to;
        std::uint32_t fadeMs;
        std::vector<int> trace;
    };
    const Case cases[] = {
        {255, 0, 100, {255, 153, 51, 0}},  // rounds toward the lower target
        {0, 255, 100, {0, 102, 204, 255}}, // and toward the higher one
        {10, 20, 40, {10, 20, 20}},        // t = F is still a fade frame
        {200, 100, 0, {200, 100}},         // fade 0: the leaving scene, then the target
    };
    for (const Case& c : cases) {
        PlayerRig rig;
        rig.Add(c.from, c.fadeMs, 1000);
        rig.Add(c.to, 1000, 1000);
        EXPECT_EQ(rig.Trace(static_cast<int>(c.trace.size())), c.trace)
            << int(c.from) << "->" << int(c.to) << " F=" << c.fadeMs;
    }
}

TEST(ScenePlayer, ZeroFadeIsStoredAsOne) {
    PlayerRig rig;
    rig.Add(200, 0, 1000);
    rig.Add(100, 0, 1000);
    rig.Step();
    EXPECT_EQ(rig.table.at(0).fadeMs, 1u);
    EXPECT_EQ(rig.table.at(1).fadeMs, 0u); // only the scene being left
}

TEST(ScenePlayer, CycleLengthFollowsFadeAndHold) {
    struct Case {
        std::uint32_t fadeMs, holdMs;
        int ticks; // ⌊F/40⌋ + 1 fade frames, one copy, ⌊H/40⌋ + 1 hold steps
    };
    const Case cases[] = {{1000, 1000, 53}, {0, 0, 3}, {100, 0, 5}, {0, 79, 4}, {40, 80, 6}};
    for (const Case& c : cases) {
        PlayerRig rig;
        rig.Add(0, c.fadeMs, c.holdMs);
        rig.Add(255, c.fadeMs, c.holdMs);
        EXPECT_EQ(rig.StepsToNextScene(), c.ticks) << "F=" << c.fadeMs << " H=" << c.holdMs;
        EXPECT_EQ(rig.player.CurrentScene, 1);
        EXPECT_EQ(rig.player.PlayerState, dmx::SceneStart);
        // The next cycle is as long, and the list loops back to scene 0.
        EXPECT_EQ(rig.StepsToNextScene(), c.ticks);
        EXPECT_EQ(rig.player.CurrentScene, 0);
    }
}

TEST(ScenePlayer, HoldUsesTheTimeOfTheSceneBeingLeft) {
    PlayerRig rig;
    rig.Add(0, 0, 400); // hold 400: 11 hold steps after the move to scene 2
    rig.Add(9, 0, 0);
    EXPECT_EQ(rig.StepsToNextScene(), 2 + 11);
    EXPECT_EQ(rig.frame[0], 9);
    EXPECT_EQ(rig.StepsToNextScene(), 2 + 1);
    EXPECT_EQ(rig.frame[0], 0);
}

TEST(ScenePlayer, EqualChannelIsLeftAloneDuringTheFade) {
    PlayerRig rig;
    dmx::Scene a, b;
    a.levels = {};
    a.levels[0] = 255;
    a.levels[1] = 77; // same in both scenes
    a.fadeMs = 200;
    b.levels[1] = 77;
    rig.table.Append(a);
    rig.table.Append(b);
    rig.frame[1] = 5;             // a fader moved during the fade
    for (int i = 0; i < 6; ++i) { // six fade frames
        rig.Step();
        EXPECT_EQ(rig.frame[1], 5) << "step " << i;
    }
    rig.Step(); // the final copy
    EXPECT_EQ(rig.frame[1], 77);
    EXPECT_EQ(rig.frame[0], 0);
}

TEST(ScenePlayer, OneSceneFadesToItselfAndLoops) {
    PlayerRig rig;
    rig.Add(40, 100, 100);
    rig.frame[0] = 3;
    rig.Trace(3); // three fade frames from the scene to itself: nothing written
    EXPECT_EQ(rig.frame[0], 3);
    rig.Step(); // the copy
    EXPECT_EQ(rig.frame[0], 40);
    EXPECT_EQ(rig.StepsToNextScene(), 3);
    EXPECT_EQ(rig.player.CurrentScene, 0);
}

TEST(ScenePlayer, IdleWithoutRows) {
    PlayerRig rig;
    rig.Add(200, 0, 0);
    const ScenePlayer before = rig.player;
    for (int i = 0; i < 10; ++i) {
        const auto result = dmx::ScenePlayerStep(rig.player, rig.table.Entries(), 0, rig.frame);
        EXPECT_TRUE(result.idle);
        EXPECT_FALSE(result.refreshFaders);
    }
    EXPECT_EQ(rig.frame[0], 0);
    EXPECT_EQ(rig.player.FaderRefreshToggle, before.FaderRefreshToggle);
    EXPECT_EQ(rig.player.PlayerState, before.PlayerState);
}

TEST(ScenePlayer, AFullListOf256ScenesPlaysEveryOneAndLoops) {
    PlayerRig rig;
    for (std::size_t i = 0; i < 256; ++i)
        rig.Add(static_cast<std::uint8_t>(i), 0, 0);
    std::vector<int> reached;
    for (int scene = 0; scene < 257; ++scene) {
        ASSERT_GT(rig.StepsToNextScene(), 0) << "scene " << scene;
        reached.push_back(rig.player.CurrentScene);
        EXPECT_EQ(rig.frame[0], rig.player.CurrentScene) << "the scene reached is on the output";
    }
    std::vector<int> expected(256);
    std::iota(expected.begin(), expected.end(), 1);
    expected.back() = 0; // the 256th fade leads back to scene 1
    expected.push_back(1);
    EXPECT_EQ(reached, expected);
}

TEST(ScenePlayer, FadersAreRefreshedEverySecondStep) {
    PlayerRig rig;
    rig.Add(0, 1000, 1000);
    std::vector<bool> refreshes;
    for (int i = 0; i < 6; ++i)
        refreshes.push_back(rig.Step().refreshFaders);
    EXPECT_EQ(refreshes, (std::vector<bool>{false, true, false, true, false, true}));
}

TEST(ScenePlayer, CurrentScenePastTheListAfterAClearLoopsToTheFirst) {
    PlayerRig rig;
    rig.Add(10, 0, 0);
    rig.Add(20, 0, 0);
    rig.player.CurrentScene = 200; // the list was longer before a clear
    rig.player.PlayerState = dmx::SceneStart;
    rig.Step();
    EXPECT_EQ(rig.player.TargetScene, 0u);
    rig.Step();
    EXPECT_EQ(rig.frame[0], 10);
    EXPECT_EQ(rig.StepsToNextScene(), 1);
    EXPECT_EQ(rig.player.CurrentScene, 0);
}

TEST(ScenePlayer, LongFadeDoesNotOverflow) {
    PlayerRig rig;
    rig.Add(255, 20'000'000, 0); // 255 × 20,000,000 does not fit in 32 bits
    rig.Add(0, 0, 0);
    rig.Step();
    EXPECT_EQ(rig.frame[0], 255);
    rig.player.FadeTicks = 250'000; // half way: t = 10,000,000 ms
    rig.Step();
    EXPECT_EQ(rig.frame[0], 127);
}

} // namespace
