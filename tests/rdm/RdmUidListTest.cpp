// The responder table and the text of its entries.

#include "rdm/RdmUidList.h"

#include <gtest/gtest.h>

namespace {

TEST(UidLabel, Examples) {
    struct Case {
        std::size_t index;
        rdm::UidRow row;
        const char* text;
    } cases[] = {
        {0, {0x12AB000000C5, 1, 16, 0}, "1 UID:0x12AB000000C5 Addr:001 Ch:016 Uni:1"},
        // Manufacturer below 0x1000 keeps its leading zeros.
        {9, {0x00000000002A, 300, 512, 499}, "10 UID:0x00000000002A Addr:500 Ch:512 Uni:300"},
        // A row that never had a DEVICE_INFO.
        {1, {0x7FF000000001, 0, 0, 0}, "2 UID:0x7FF000000001 Addr:001 Ch:000 Uni:0"},
        // More than three digits are shown whole.
        {511,
         {0xFFFFFFFFFFFF, 32767, 1234, 65535},
         "512 UID:0xFFFFFFFFFFFF Addr:65536 Ch:1234 "
         "Uni:32767"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rdm::UidLabel(c.index, c.row), c.text);
}

TEST(UidTable, AppendStopsAtCapacityAndAReusedRowStartsEmpty) {
    rdm::UidTable table;
    for (std::uint64_t i = 0; i < rdm::UidTable::kCapacity; ++i)
        ASSERT_EQ(table.Append(0x100000000 + i, 1), static_cast<int>(i));
    EXPECT_TRUE(table.Full());
    EXPECT_EQ(table.Append(0x999999999999, 1), -1);
    EXPECT_EQ(table.count, rdm::UidTable::kCapacity);
    EXPECT_FALSE(table.Contains(0x999999999999));

    table.rows[3].Footprint = 16;
    table.rows[3].StartAddress = 40;
    table.rows[3].HasStartAddress = true;
    table.Clear();
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(table.rows[3].Uid, 0u);
    EXPECT_EQ(table.rows[3].Footprint, 16);
    EXPECT_EQ(table.rows[3].StartAddress, 40);
    EXPECT_FALSE(table.Contains(0x100000003));
    // A new row carries nothing of the responder that held it before.
    table.Append(1, 1);
    table.Append(2, 1);
    table.Append(3, 1);
    EXPECT_EQ(table.Append(4, 7), 3);
    EXPECT_EQ(table.Find(4), 3);
    EXPECT_EQ(table.rows[3].PortAddress, 7);
    EXPECT_EQ(table.rows[3].Footprint, 0);
    EXPECT_EQ(table.rows[3].StartAddress, 0);
    EXPECT_FALSE(table.rows[3].HasStartAddress);
}

TEST(UidTable, SortIsStableAndMovesWholeRows) {
    rdm::UidTable table;
    const std::uint16_t starts[] = {5, 0, 5, 3};
    for (std::uint64_t i = 0; i < 4; ++i) {
        table.Append(0xA0 + i, static_cast<std::uint16_t>(10 + i));
        table.rows[i].StartAddress = starts[i];
        table.rows[i].Footprint = static_cast<std::uint16_t>(100 + i);
    }
    table.SortByStartAddress(3); // only the first three take part
    EXPECT_EQ(table.rows[0].Uid, 0xA1u);
    EXPECT_EQ(table.rows[1].Uid, 0xA0u);
    EXPECT_EQ(table.rows[2].Uid, 0xA2u);
    EXPECT_EQ(table.rows[3].Uid, 0xA3u);
    EXPECT_EQ(table.rows[0].PortAddress, 11);
    EXPECT_EQ(table.rows[0].Footprint, 101);

    table.SortByStartAddress(100); // cut to the count
    EXPECT_EQ(table.rows[1].Uid, 0xA3u);
    EXPECT_EQ(table.rows[3].Uid, 0xA2u);
}

} // namespace
