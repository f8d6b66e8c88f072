// Show file records: layout, round trip, partial and oversized files.

#include "dmx/ShowFile.h"

#include <gtest/gtest.h>

#include <array>

namespace {

dmx::Scene MakeScene(std::uint8_t seed, std::uint32_t fadeMs, std::uint32_t holdMs) {
    dmx::Scene scene;
    for (std::size_t i = 0; i < scene.levels.size(); ++i)
        scene.levels[i] = static_cast<std::uint8_t>(seed + i * 7);
    scene.fadeMs = fadeMs;
    scene.holdMs = holdMs;
    return scene;
}

TEST(ShowFile, RecordLayout) {
    dmx::Scene scene = MakeScene(3, 0x1234, 0xABCD);
    scene.levels[0] = 0x11;
    scene.levels[511] = 0x99;
    std::array<std::uint8_t, dmx::kShowRecordSize> record{};
    dmx::WriteShowRecord(record, 255, scene);
    const std::pair<std::size_t, std::uint8_t> bytes[] = {
        {0, 0x00},              // scene number (255 + 1) mod 256
        {1, 0x1E},              // marker
        {2, 0x12},              // fade, high byte first
        {3, 0x34},   {4, 0xAB}, // hold, high byte first
        {5, 0xCD},   {6, 0x11}, // channel 1
        {517, 0x99},            // channel 512
    };
    for (const auto& [offset, value] : bytes)
        EXPECT_EQ(record[offset], value) << "offset " << offset;
    dmx::WriteShowRecord(record, 0, scene);
    EXPECT_EQ(record[0], 1);
}

TEST(ShowFile, RoundTripKeepsLevelsAndTimes) {
    const std::array<dmx::Scene, 3> scenes = {MakeScene(1, 0, 65535), MakeScene(2, 1000, 1000),
                                              MakeScene(3, 100, 10000)};
    const std::vector<std::uint8_t> bytes = dmx::EncodeShow(scenes);
    ASSERT_EQ(bytes.size(), 3 * dmx::kShowRecordSize);
    dmx::SceneTable table;
    const auto result = dmx::DecodeShow(bytes, table);
    EXPECT_EQ(result.loaded, 3u);
    EXPECT_EQ(result.dropped, 0u);
    ASSERT_EQ(table.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(table.at(i).levels, scenes[i].levels) << i;
        EXPECT_EQ(table.at(i).fadeMs, scenes[i].fadeMs) << i;
        EXPECT_EQ(table.at(i).holdMs, scenes[i].holdMs) << i;
    }
}

TEST(ShowFile, TimesAboveSixteenBitsKeepTheirLowBits) {
    const std::array<dmx::Scene, 1> scenes = {MakeScene(0, 65536 + 500, 200000)};
    dmx::SceneTable table;
    dmx::DecodeShow(dmx::EncodeShow(scenes), table);
    EXPECT_EQ(table.at(0).fadeMs, 500u);
    EXPECT_EQ(table.at(0).holdMs, 200000u % 65536);
}

TEST(ShowFile, OnlyWholeRecordsLoadAndHeadBytesAreNotChecked) {
    std::vector<std::uint8_t> bytes(1036, 0xEE); // number and marker bytes are garbage
    const struct {
        std::size_t length, scenes;
    } cases[] = {{0, 0}, {517, 0}, {518, 1}, {1035, 1}, {1036, 2}};
    for (const auto& c : cases) {
        dmx::SceneTable table;
        const auto result = dmx::DecodeShow({bytes.data(), c.length}, table);
        EXPECT_EQ(result.loaded, c.scenes) << c.length;
        EXPECT_EQ(table.size(), c.scenes) << c.length;
    }
    dmx::SceneTable table;
    dmx::DecodeShow(bytes, table);
    EXPECT_EQ(table.at(1).fadeMs, 0xEEEEu);
}

TEST(ShowFile, RecordsBeyondTheTableAreDropped) {
    std::vector<dmx::Scene> scenes;
    for (int i = 0; i < 300; ++i)
        scenes.push_back(MakeScene(static_cast<std::uint8_t>(i), static_cast<std::uint32_t>(i), 0));
    const std::vector<std::uint8_t> bytes = dmx::EncodeShow(scenes);

    dmx::SceneTable table;
    table.Append(MakeScene(9, 9, 9)); // a row already in the list
    const auto result = dmx::DecodeShow(bytes, table);
    EXPECT_EQ(result.loaded, 255u);
    EXPECT_EQ(result.dropped, 45u);
    EXPECT_EQ(table.size(), dmx::SceneTable::kCapacity);
    EXPECT_EQ(table.at(255).fadeMs, 254u);
}

} // namespace
