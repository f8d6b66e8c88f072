// The level grid: a new frame repaints exactly the cells whose level changed and nothing when
// none did, the headings stay in view however it is scrolled, the three level formats, the
// keyboard mark, and the table a screen reader reads.

#include "ui/LevelGrid.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <array>
#include <bitset>
#include <vector>

namespace {

class LevelGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.resize(17 * 40 + 4, 12 * 18);
        grid.SetColumnWidth(40);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        Painted();
    }
    // What the paints since the last call drew, once the pending ones ran.
    LevelGrid::Painted Painted() {
        QApplication::processEvents();
        return grid.TakePainted();
    }

    LevelGrid grid;
};

TEST_F(LevelGridTest, ANewFrameRepaintsExactlyTheChangedCellsInView) {
    std::array<std::uint8_t, 512> frame{};
    for (int channel : {1, 7, 16, 17, 100, 161})
        frame[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(channel);
    ASSERT_EQ(grid.SetLevels(frame), 6);
    const LevelGrid::Painted painted = Painted();
    EXPECT_EQ(painted.passes, 1);
    std::bitset<512> expected;
    for (int channel : {1, 7, 16, 17, 100, 161}) // row 11 (161) is the last one in view
        expected.set(static_cast<std::size_t>(channel - 1));
    EXPECT_EQ(painted.cells, expected);
    EXPECT_FALSE(painted.headings);

    EXPECT_EQ(grid.SetLevels(frame), 0) << "the same frame again";
    EXPECT_EQ(Painted().passes, 0);

    frame[499] = 9; // scrolled out of view: changes, paints nothing
    EXPECT_EQ(grid.SetLevels(frame), 1);
    EXPECT_EQ(Painted().cells.count(), 0u);
    EXPECT_EQ(grid.CellText(32, 4), QStringLiteral("9"));
}

TEST_F(LevelGridTest, HeadingsStayInViewWhenScrolledToTheLastChannel) {
    grid.ScrollToChannel(512);
    ASSERT_GT(grid.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(Painted().headings);
    EXPECT_EQ(grid.rowViewportPosition(0), 0) << "column headings";
    EXPECT_EQ(grid.columnViewportPosition(0), 0) << "row headings";
    // Row 32 ends at the viewport's bottom and row 1 lies under the headings.
    EXPECT_EQ(grid.CellRect(32, 16).bottom(), grid.viewport()->height() - 1);
    EXPECT_LT(grid.rowViewportPosition(1), grid.RowHeight());
    EXPECT_EQ(grid.CellText(32, 0), QStringLiteral("497"));
    EXPECT_EQ(grid.CellText(0, 16), QStringLiteral("16"));

    // What is drawn there: the heading row's background, not the scrolled cells' base.
    const QImage image = grid.viewport()->grab().toImage();
    const QColor drawn = image.pixelColor(grid.CellRect(0, 3).topLeft() + QPoint(2, 2));
    const QPalette& colours = grid.palette();
    EXPECT_TRUE(drawn == colours.color(QPalette::Active, QPalette::Button) ||
                drawn == colours.color(QPalette::Inactive, QPalette::Button))
        << drawn.name().toStdString();
    EXPECT_NE(drawn, colours.color(QPalette::Active, QPalette::Base));
}

TEST_F(LevelGridTest, LevelFormats) {
    const struct {
        std::uint8_t level;
        LevelGrid::Format format;
        const char* text;
    } cases[] = {
        {0, LevelGrid::Format::Decimal, "0"},     {255, LevelGrid::Format::Decimal, "255"},
        {0, LevelGrid::Format::Percent, "0%"},    {1, LevelGrid::Format::Percent, "0%"},
        {128, LevelGrid::Format::Percent, "50%"}, {255, LevelGrid::Format::Percent, "100%"},
        {10, LevelGrid::Format::Hex, "0A"},       {255, LevelGrid::Format::Hex, "FF"},
    };
    for (const auto& c : cases) {
        grid.SetFormat(c.format);
        grid.SetLevels(std::vector<std::uint8_t>{c.level});
        EXPECT_EQ(grid.CellText(1, 1), QString::fromLatin1(c.text)) << int(c.level);
        EXPECT_EQ(LevelGrid::LevelText(c.level, c.format), QString::fromLatin1(c.text));
    }
    // A new format repaints every cell, the levels are kept.
    grid.SetLevels(std::vector<std::uint8_t>{77});
    Painted();
    grid.SetFormat(LevelGrid::Format::Decimal);
    EXPECT_GT(Painted().cells.count(), 100u);
    EXPECT_EQ(grid.CellText(1, 1), QStringLiteral("77"));
}

TEST_F(LevelGridTest, KeyboardMovesTheMarkAndScrollsItIntoView) {
    grid.setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int channel;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 2},      {Qt::Key_Down, Qt::NoModifier, 18},
        {Qt::Key_End, Qt::NoModifier, 32},       {Qt::Key_Home, Qt::NoModifier, 17},
        {Qt::Key_Up, Qt::NoModifier, 1},         {Qt::Key_Up, Qt::NoModifier, 1},
        {Qt::Key_End, Qt::ControlModifier, 512}, {Qt::Key_Down, Qt::NoModifier, 512},
        {Qt::Key_Home, Qt::ControlModifier, 1},
    };
    for (const auto& s : steps) {
        QTest::keyClick(&grid, s.key, s.modifiers);
        EXPECT_EQ(grid.CurrentChannel(), s.channel) << s.key;
        if (s.channel == 512) {
            EXPECT_GT(grid.verticalScrollBar()->value(), 0);
        }
    }
}

TEST_F(LevelGridTest, AScreenReaderReadsATableOfLevelsWithRowAndColumnHeaders) {
    std::array<std::uint8_t, 512> frame{};
    frame[0] = 5;
    frame[511] = 200;
    grid.SetLevels(frame);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 32);
    EXPECT_EQ(cells->columnCount(), 16);
    EXPECT_EQ(cells->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("5"));
    QAccessibleInterface* last = cells->cellAt(31, 15);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("200"));
    QAccessibleTableCellInterface* place = last->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 31);
    EXPECT_EQ(place->columnIndex(), 15);
    ASSERT_EQ(place->rowHeaderCells().size(), 1);
    EXPECT_EQ(place->rowHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("497"));
    EXPECT_EQ(place->rowHeaderCells()[0]->role(), QAccessible::RowHeader);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("16"));
    EXPECT_EQ(cells->cellAt(32, 0), nullptr);
    // Children: the 16 column headers, then each row's header and its cells; each once.
    EXPECT_EQ(table->childCount(), 16 + 32 * 17);
    EXPECT_EQ(table->indexOfChild(last), table->childCount() - 1);
    EXPECT_EQ(table->child(table->childCount() - 1), last);
    // The keyboard mark is the selected cell; the level it reads follows the frame.
    grid.SetCurrentChannel(512);
    ASSERT_EQ(cells->selectedCells().size(), 1);
    EXPECT_EQ(cells->selectedCells()[0], last);
    frame[511] = 3;
    grid.SetLevels(frame);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("3"));
}

} // namespace
