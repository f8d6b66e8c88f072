// ArtTodData blocks put together into whole tables, per node, bind and universe.

#include "rdm/TodAssembly.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using rdm::TodAssembly;

// Block `block` of a table of `total` UIDs 1..total.
rdm::TodData Block(std::uint16_t total, std::uint8_t block) {
    rdm::TodData tod;
    tod.portAddress = 7;
    tod.uidTotal = total;
    tod.blockCount = block;
    const std::size_t first = 200u * block;
    tod.uidsPresent = std::min<std::size_t>(200, total > first ? total - first : 0);
    tod.uidCount = static_cast<std::uint8_t>(tod.uidsPresent);
    for (std::size_t i = 0; i < tod.uidsPresent; ++i)
        tod.uids[i] = 0x7FF000000000ull + first + i + 1;
    return tod;
}

const TodAssembly::Key kNode{"127.0.0.2", 3, 7};

TEST(TodAssembly, BlocksInAnyOrderMakeTheWholeTableOnce) {
    TodAssembly a;
    EXPECT_FALSE(a.Add(kNode, Block(450, 2)).complete);
    EXPECT_FALSE(a.Add(kNode, Block(450, 0)).complete);
    EXPECT_FALSE(a.Add(kNode, Block(450, 0)).complete) << "a repeated block counts once";
    const TodAssembly::Result whole = a.Add(kNode, Block(450, 1));
    ASSERT_TRUE(whole.complete);
    ASSERT_EQ(whole.uids.size(), 450u);
    EXPECT_EQ(whole.uids.front(), 0x7FF000000001u);
    EXPECT_EQ(whole.uids.back(), 0x7FF0000001C2u);
    EXPECT_TRUE(a.TakeIncomplete().empty());

    // An empty table is whole at once; so is each node's own table, kept apart.
    EXPECT_TRUE(a.Add(kNode, Block(0, 0)).complete);
    TodAssembly::Key other = kNode;
    other.bind = 4;
    EXPECT_FALSE(a.Add(other, Block(250, 0)).complete);
    EXPECT_TRUE(a.Add(kNode, Block(150, 0)).complete);
}

TEST(TodAssembly, AMissingBlockIsSaidOnceAndAnIncompleteTableIsReported) {
    TodAssembly a;
    a.Add(kNode, Block(450, 0));
    const TodAssembly::Result last = a.Add(kNode, Block(450, 2)); // block 1 lost
    EXPECT_TRUE(last.missingBlock);
    EXPECT_FALSE(a.Add(kNode, Block(450, 2)).missingBlock) << "asked again once";
    const auto incomplete = a.TakeIncomplete();
    ASSERT_EQ(incomplete.size(), 1u);
    EXPECT_EQ(incomplete[0].received, 250u);
    EXPECT_EQ(incomplete[0].total, 450u);

    // A new UidTotal is a new table: the old blocks do not count.
    a.Add(kNode, Block(450, 0));
    EXPECT_FALSE(a.Add(kNode, Block(300, 1)).complete);
    EXPECT_TRUE(a.Add(kNode, Block(300, 0)).complete);
}

TEST(TodAssembly, HostileCountsNeverGrowItPastItsLimits) {
    TodAssembly a;
    for (std::uint16_t node = 0; node < 200; ++node)
        a.Add({"10.0.0." + std::to_string(node), 1, 7}, Block(65535, 0));
    EXPECT_EQ(a.TakeIncomplete().size(), TodAssembly::kMaxTables);
    for (int block = 0; block < 255; ++block)
        a.Add(kNode, Block(65535, static_cast<std::uint8_t>(block)));
    const auto incomplete = a.TakeIncomplete();
    ASSERT_EQ(incomplete.size(), 1u);
    EXPECT_LE(incomplete[0].received, TodAssembly::kMaxBlocks * 200);
}

} // namespace
