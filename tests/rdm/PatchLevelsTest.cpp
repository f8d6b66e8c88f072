// The level buttons of the patch window.

#include "rdm/PatchLevels.h"

#include <gtest/gtest.h>

namespace {

TEST(PatchLevelsTest, OddEvenAlternatesTheLitChannelsWithTheCaption) {
    patch::Levels levels{};
    levels.fill(77);
    EXPECT_EQ(patch::ToggleOddEven(levels, "Odd"), "Even");
    for (std::size_t i = 0; i < levels.size(); ++i) // index 0 is channel 1
        ASSERT_EQ(levels[i], i % 2 == 0 ? 255 : 0) << i;
    EXPECT_EQ(patch::ToggleOddEven(levels, "Even"), "Odd");
    for (std::size_t i = 0; i < levels.size(); ++i)
        ASSERT_EQ(levels[i], i % 2 == 1 ? 255 : 0) << i;
    // Only the exact caption "Odd" lights channel 1.
    EXPECT_EQ(patch::ToggleOddEven(levels, "odd"), "Odd");
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[511], 255);
}

} // namespace
