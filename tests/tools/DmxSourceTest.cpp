// The simulator's ArtDmx source, pinned to the Art-Net layout.

#include "sim/DmxSource.h"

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
