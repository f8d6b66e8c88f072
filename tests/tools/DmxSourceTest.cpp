// The simulator's ArtDmx source, pinned to the Art-Net layout.

#include "sim/DmxSource.h"
#include "sim/DmxSourcePlayer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SimDmxSource, ArtDmxLayout) {
    const std::vector<std::uint8_t> levels = {7, 8, 9};
    const auto p = sim::BuildArtDmx(0x42, 300, levels);
    ASSERT_EQ(p.size(), 18u + 4); // padded to an even length
    const std::pair<std::size_t, std::uint8_t> bytes[] = {
        {0, 'A'},   {7, 0},              // "Art-Net\0"
        {8, 0x00},  {9, 0x50},           // OpDmx, little-endian
        {10, 0},    {11, 14},            // version
        {12, 0x42},                      // sequence
        {13, 0},                         // physical
        {14, 0x2C}, {15, 0x01},          // SubUni, Net of 300
        {16, 0x00}, {17, 0x04},          // length, big-endian
        {18, 7},    {20, 9},    {21, 0}, // data, padding
    };
    for (const auto& [offset, value] : bytes)
        EXPECT_EQ(p[offset], value) << "offset " << offset;
    EXPECT_EQ(sim::BuildArtDmx(0, 0x7FFF, std::vector<std::uint8_t>(600, 1)).size(), 530u);
    EXPECT_EQ(sim::BuildArtDmx(0, 0xFFFF, {})[15], 0x7F);
}

// The --dmx-source option: accepted forms and the ones refused with a reason.
TEST(SimDmxSource, SourceOptionParsing) {
    struct Case {
        const char* text;
        bool ok;
        std::uint16_t universe;
        int rate, gapEvery;
    };
    const Case cases[] = {
        {"7:44:100", true, 7, 44, 100}, {"32767:30", true, 32767, 30, 0},
        {"0:1:0", true, 0, 1, 0},       {"32768:30", false, 0, 0, 0},
        {"7:0", false, 0, 0, 0},        {"7:1001", false, 0, 0, 0},
        {"7", false, 0, 0, 0},          {"7:44:100:1", false, 0, 0, 0},
        {"x:44", false, 0, 0, 0},       {"7:44:-1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QString error;
        const auto source = sim::ParseDmxSourceOption(QString::fromLatin1(c.text), &error);
        ASSERT_EQ(source.has_value(), c.ok) << c.text;
        if (!source) {
            EXPECT_TRUE(error.contains(QLatin1String(c.text))) << c.text;
            continue;
        }
        EXPECT_EQ(source->universe, c.universe) << c.text;
        EXPECT_EQ(source->rate, c.rate) << c.text;
        EXPECT_EQ(source->gapEvery, c.gapEvery) << c.text;
    }
}

// A source keeps its rate on average: the first packet at once, then one per 1/rate s.
TEST(SimDmxSource, PacketsDueFollowTheRate) {
    constexpr std::int64_t second = 1'000'000'000;
    EXPECT_EQ(sim::PacketsDueBy(44, 0), 1);
    EXPECT_EQ(sim::PacketsDueBy(44, second - 1), 44);
    EXPECT_EQ(sim::PacketsDueBy(44, second), 45);
    EXPECT_EQ(sim::PacketsDueBy(30, 10 * second), 301);
    EXPECT_EQ(sim::PacketsDueBy(1000, 60 * second), 60'001); // no overflow over long runs
}
