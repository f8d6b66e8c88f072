// The patch window's channel map: cell size, covered cells and their fills, the cell under
// the pointer, the row a click selects and the drag limit.

#include "rdm/PatchMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using patch::Fill;
using patch::MapCells;
using patch::Placement;

MapCells Build(const std::vector<Placement>& rows, int selected = -1, std::uint16_t drag = 0) {
    MapCells cells;
    patch::BuildMap(cells, rows, selected, drag);
    return cells;
}

std::vector<Fill> Fills(const MapCells& cells, int first, int last) {
    std::vector<Fill> out;
    for (int c = first; c <= last; ++c)
        out.push_back(cells.FillOf(c));
    return out;
}

TEST(PatchMapTest, CellSizeFollowsTheBoxAndKeepsItsLastValueBelowTheDesignSize) {
    struct Case {
        patch::CellSize last;
        int width, height;
        int cellWidth, cellHeight;
    } cases[] = {
        {{18, 18}, 713, 353, 22, 22}, // design size
        {{18, 18}, 1410, 706, 44, 44},
        {{18, 18}, 1000, 500, 31, 31},
        {{22, 22}, 704, 352, 22, 22}, // just below: both keep
        {{18, 18}, 300, 200, 18, 18},
        {{30, 30}, 900, 200, 28, 30}, // only the side that is large enough follows
    };
    for (const Case& c : cases) {
        const patch::CellSize size = patch::FitCellSize(c.last, c.width, c.height);
        EXPECT_EQ(size.width, c.cellWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.cellHeight) << c.width << "x" << c.height;
    }
}

TEST(PatchMapTest, FillColours) {
    EXPECT_EQ(patch::ColourOf(Fill::White), (patch::Rgb{255, 255, 255}));
    EXPECT_EQ(patch::ColourOf(Fill::Lime), (patch::Rgb{0, 255, 0}));
    EXPECT_EQ(patch::ColourOf(Fill::Purple), (patch::Rgb{128, 0, 128}));
    EXPECT_EQ(patch::ColourOf(Fill::Red), (patch::Rgb{255, 0, 0}));
    EXPECT_EQ(patch::ColourOf(Fill::Blue), (patch::Rgb{0, 0, 255}));
}

TEST(PatchMapTest, LoneResponderIsLimeWithABlueFirstCell) {
    const MapCells cells = Build({{0, 4}});
    EXPECT_EQ(Fills(cells, 0, 4),
              (std::vector{Fill::Blue, Fill::Lime, Fill::Lime, Fill::Lime, Fill::White}));
}

TEST(PatchMapTest, SelectedResponderIsDrawnAtTheDragAddressInPurple) {
    const MapCells cells = Build({{0, 4}}, 0, 100);
    EXPECT_EQ(cells.FillOf(0), Fill::White);
    EXPECT_EQ(Fills(cells, 100, 104),
              (std::vector{Fill::Blue, Fill::Purple, Fill::Purple, Fill::Purple, Fill::White}));
}

TEST(PatchMapTest, OverlapIsPurpleBetweenUnselectedRowsAndRedWithTheSelectedOne) {
    // Row 0 on cells 8..12, row 1 on cells 10..14: the overlap is 10..12.
    const std::vector<Placement> rows = {{8, 5}, {10, 5}};
    // Row 1's first cell lies in the overlap and stays blue: a start mark wins up to count 2.
    EXPECT_EQ(Fills(Build(rows), 8, 15),
              (std::vector{Fill::Blue, Fill::Lime, Fill::Blue, Fill::Purple, Fill::Purple,
                           Fill::Lime, Fill::Lime, Fill::White}));
    // With either row selected the overlap reaches count 3: red, start mark or not.
    EXPECT_EQ(Fills(Build(rows, 1, 10), 8, 15),
              (std::vector{Fill::Blue, Fill::Lime, Fill::Red, Fill::Red, Fill::Red, Fill::Purple,
                           Fill::Purple, Fill::White}));
    EXPECT_EQ(Fills(Build(rows, 0, 8), 8, 15),
              (std::vector{Fill::Blue, Fill::Purple, Fill::Red, Fill::Red, Fill::Red, Fill::Lime,
                           Fill::Lime, Fill::White}));
}

TEST(PatchMapTest, FootprintZeroCoversNothingAndMarksNothing) {
    // The zero-footprint row starts inside the other one's cells.
    const MapCells cells = Build({{8, 4}, {10, 0}});
    EXPECT_EQ(Fills(cells, 8, 12),
              (std::vector{Fill::Blue, Fill::Lime, Fill::Lime, Fill::Lime, Fill::White}));
    EXPECT_EQ(Build({{10, 0}}, 0, 10).FillOf(10), Fill::White);
}

TEST(PatchMapTest, CellsPastTheLastChannelDoNotExist) {
    const MapCells cells = Build({{510, 4}, {600, 10}, {0, 65535}});
    EXPECT_EQ(cells.count[509], 1);
    EXPECT_EQ(cells.count[510], 2);
    EXPECT_EQ(cells.count[511], 2);
    // 512 rows stacked on the whole universe: counted without wrapping.
    const std::vector<Placement> full(512, Placement{0, 512});
    const MapCells stacked = Build(full, 3, 0);
    EXPECT_EQ(stacked.count[0], 513);
    EXPECT_EQ(stacked.FillOf(511), Fill::Red);
}

TEST(PatchMapTest, CellUnderThePointer) {
    const patch::CellSize size{22, 22};
    struct Case {
        int x, y;
        int cell; // -1: no cell
    } cases[] = {
        {0, 0, 0},    {21, 21, 0},  {22, 0, 1},  {0, 22, 32}, {703, 351, 511},
        {704, 0, -1}, {0, 352, -1}, {-1, 5, -1}, {5, -1, -1}, {70000, 70000, -1},
    };
    for (const Case& c : cases) {
        const auto cell = patch::CellAt(c.x, c.y, size);
        EXPECT_EQ(cell ? int(*cell) : -1, c.cell) << c.x << "," << c.y;
    }
    EXPECT_EQ(patch::CellAt(40, 40, {10, 20}), std::optional<std::uint16_t>(2 * 32 + 4));
}

TEST(PatchMapTest, ClickedChannelSelectsTheFirstRowThatReachesIt) {
    const std::vector<Placement> rows = {{5, 3}, {8, 2}, {20, 0}};
    struct Case {
        int channel; // counted from 1
        int row;
    } cases[] = {
        {4, -1}, {5, 0}, // the empty cell just before row 0's first cell
        {8, 0},          // rows 0 and 1 both reach channel 8: the earlier wins
        {9, 1},  {10, 1}, {11, -1}, {20, 2}, {21, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(patch::FirstRowAtChannel(rows, c.channel), c.row) << c.channel;
}

TEST(PatchMapTest, DragStopsWhereTheFootprintNoLongerFits) {
    EXPECT_EQ(patch::DragTo(510, 4, 7), 7);
    EXPECT_EQ(patch::DragTo(509, 4, 7), 7);
    EXPECT_EQ(patch::DragTo(508, 4, 7), 508);
    EXPECT_EQ(patch::DragTo(0, 512, 7), 0);
    EXPECT_EQ(patch::DragTo(1, 512, 7), 7);
    EXPECT_EQ(patch::DragTo(511, 0, 7), 511);
    EXPECT_EQ(patch::DragTo(300, 65535, 7), 7);
}

} // namespace
