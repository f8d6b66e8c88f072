/*
 * Gives screen readers the level grid as a table of 32 rows by 16 columns with row and column
 * headers. A factory installed once makes a LevelGridAccessible for each LevelGrid. That table
 * creates a LevelCellAccessible for a heading or level cell only when one is first asked for,
 * registers it with QAccessible, keeps its id in cells_ at grid row × 17 + grid column, and
 * deletes them all when it goes. Each cell reads its text, mark name, place and state from the
 * grid whenever it is asked, so none of them can go out of date. ReportGridLevelChange and
 * ReportGridFocus, called by the grid, send name-change and focus events for a channel's cell.
 */
#include "ui/LevelGridAccessible.h"

#include "ui/LevelGrid.h"

#include <QAccessibleEvent>
#include <QWindow>

namespace {

constexpr int kGridColumns = LevelGrid::kColumns + 1, kGridRows = LevelGrid::kRows + 1;

// Answers only for the LevelGrid class key and a LevelGrid object; any other key or object gets
// nullptr.
QAccessibleInterface* Make(const QString& key, QObject* object) {
    if (key != QLatin1String(LevelGrid::staticMetaObject.className()))
        return nullptr;
    auto* grid = qobject_cast<LevelGrid*>(object);
    return grid ? new LevelGridAccessible(grid) : nullptr;
}

// The static cast holds because Make is what builds the grid's interface.
LevelGridAccessible* TableOf(LevelGrid* grid) {
    return static_cast<LevelGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
}

// One cell, a heading or a level, named by its place in the grid.
class LevelCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    LevelCellAccessible(LevelGrid* grid, int gridRow, int gridColumn)
        : grid_(grid), row_(gridRow), column_(gridColumn) {}

    bool isValid() const override { return grid_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return grid_ && grid_->window() ? grid_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(grid_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // The description is the mark's name, empty for an unmarked cell or a heading, since ChannelAt
    // gives 0 there; name and value are both the text the cell shows.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return grid_->MarkName(grid_->MarkOf(LevelGrid::ChannelAt(row_, column_)));
        if (t != QAccessible::Name && t != QAccessible::Value)
            return {};
        return grid_->CellText(row_, column_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    // In screen coordinates, mapped from the viewport.
    QRect rect() const override {
        const QRect cell = grid_->CellRect(row_, column_);
        return QRect(grid_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override {
        if (row_ == 0)
            return QAccessible::ColumnHeader;
        if (column_ == 0)
            return QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    // Headings are read-only and nothing more. A level cell is selected when it holds the current
    // channel, focused only if the grid also has focus, and offscreen when it lies wholly outside
    // the level area, under the headings or out of the viewport.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        const int channel = LevelGrid::ChannelAt(row_, column_);
        if (channel == 0)
            return state;
        state.focusable = state.selectable = true;
        const bool current = channel == grid_->CurrentChannel();
        state.selected = current;
        state.focused = current && grid_->hasFocus();
        const QRect cell = grid_->CellRect(row_, column_);
        const QRect area(QPoint(grid_->columnWidth(0), grid_->RowHeight()),
                         grid_->viewport()->rect().bottomRight());
        state.invisible = state.offscreen = !area.intersects(cell);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return state().selected; }
    // Only level cells have headers: each points at the heading above its column or left of its
    // row.
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        if (row_ == 0 || column_ == 0)
            return {};
        return {TableOf(grid_)->GridCell(0, column_)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        if (row_ == 0 || column_ == 0)
            return {};
        return {TableOf(grid_)->GridCell(row_, 0)};
    }
    // Places among the level rows and columns, as a table of 32 by 16 counts them.
    int columnIndex() const override { return column_ - 1; }
    int rowIndex() const override { return row_ - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    LevelGrid* grid_;
    int row_, column_;
};

// Children in order: column headers (grid row 0, columns 1 … 16), then row by row.
int ChildIndex(int gridRow, int gridColumn) {
    // The corner is skipped, hence the − 1: (0, 1) is child 0 and the first row heading, (1, 0),
    // is child 16.
    return gridRow * kGridColumns + gridColumn - 1;
}

} // namespace

// One id for each of the 33 × 17 places, all 0 until that cell is first asked for; the corner's
// stays 0.
LevelGridAccessible::LevelGridAccessible(LevelGrid* grid)
    : QAccessibleWidget(grid, QAccessible::Table),
      cells_(static_cast<std::size_t>(kGridRows * kGridColumns), 0) {}

// Only the cells that were created are deleted.
LevelGridAccessible::~LevelGridAccessible() {
    for (QAccessible::Id id : cells_)
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
}

// The static's initialiser runs once, however many grids are built.
void LevelGridAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Make);
        return true;
    }();
    Q_UNUSED(installed);
}

LevelGrid* LevelGridAccessible::Grid() const {
    return static_cast<LevelGrid*>(widget());
}

void* LevelGridAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// Creates and registers the cell on its first request and returns the registered one after that;
// the corner and places outside the grid give nullptr.
QAccessibleInterface* LevelGridAccessible::GridCell(int gridRow, int gridColumn) const {
    if (gridRow < 0 || gridRow >= kGridRows || gridColumn < 0 || gridColumn >= kGridColumns ||
        (gridRow == 0 && gridColumn == 0))
        return nullptr;
    QAccessible::Id& id = cells_[static_cast<std::size_t>(gridRow * kGridColumns + gridColumn)];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(
            new LevelCellAccessible(Grid(), gridRow, gridColumn));
    return QAccessible::accessibleInterface(id);
}

// 33 × 17 places less the corner: 560.
int LevelGridAccessible::childCount() const {
    return kGridRows * kGridColumns - 1;
}

QAccessibleInterface* LevelGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // Index 0 is column heading 1; index 16 gives place 17, the heading of row 1.
    const int place = index + 1; // the corner has no child
    return GridCell(place / kGridColumns, place % kGridColumns);
}

// Searches the created cells only, since a cell never created cannot be this child.
int LevelGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            const QAccessible::Id id = cells_[static_cast<std::size_t>(r * kGridColumns + c)];
            if (id != 0 && QAccessible::accessibleInterface(id) == child)
                return ChildIndex(r, c);
        }
    return -1;
}

// Takes the first place whose rectangle holds the point. Because headings lie over the cells
// scrolled under them, a point in the heading row or column goes to that heading instead, and a
// point over the corner gives nullptr.
QAccessibleInterface* LevelGridAccessible::childAt(int x, int y) const {
    const QPoint at = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            if ((r != 0 || c != 0) && Grid()->CellRect(r, c).contains(at)) {
                // Headings lie over the cells scrolled under them.
                const int row =
                    Grid()->rowViewportPosition(0) + Grid()->RowHeight() > at.y() ? 0 : r;
                const int column = Grid()->columnWidth(0) > at.x() ? 0 : c;
                return GridCell(row, column);
            }
    return nullptr;
}

// Nothing has focus unless the grid does; then it is the current channel's cell.
QAccessibleInterface* LevelGridAccessible::focusChild() const {
    if (!Grid()->hasFocus())
        return nullptr;
    const int channel = Grid()->CurrentChannel();
    return cellAt((channel - 1) / LevelGrid::kColumns, (channel - 1) % LevelGrid::kColumns);
}

// Takes 0-based level rows and columns and adds one for the headings.
QAccessibleInterface* LevelGridAccessible::cellAt(int row, int column) const {
    if (row < 0 || row >= LevelGrid::kRows || column < 0 || column >= LevelGrid::kColumns)
        return nullptr;
    return GridCell(row + 1, column + 1);
}

// The current channel is always the one selected cell.
int LevelGridAccessible::selectedCellCount() const {
    return 1;
}

QList<QAccessibleInterface*> LevelGridAccessible::selectedCells() const {
    const int channel = Grid()->CurrentChannel();
    return {cellAt((channel - 1) / LevelGrid::kColumns, (channel - 1) % LevelGrid::kColumns)};
}

// Column 0 is described as "1" and row 1 as "17", from the grid's heading texts.
QString LevelGridAccessible::columnDescription(int column) const {
    return Grid()->CellText(0, column + 1);
}

QString LevelGridAccessible::rowDescription(int row) const {
    return Grid()->CellText(row + 1, 0);
}

int LevelGridAccessible::columnCount() const {
    return LevelGrid::kColumns;
}

int LevelGridAccessible::rowCount() const {
    return LevelGrid::kRows;
}

// Sends a name change for the channel's cell, creating its interface if it was never asked for.
void ReportGridLevelChange(LevelGrid* grid, int channel) {
    LevelGridAccessible* table = TableOf(grid);
    if (!table)
        return;
    QAccessibleInterface* cell =
        table->cellAt((channel - 1) / LevelGrid::kColumns, (channel - 1) % LevelGrid::kColumns);
    if (!cell)
        return;
    QAccessibleEvent event(cell, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void ReportGridFocus(LevelGrid* grid, int channel) {
    LevelGridAccessible* table = TableOf(grid);
    // Focus events go out only while the grid itself has focus.
    if (!table || !grid->hasFocus())
        return;
    QAccessibleInterface* cell =
        table->cellAt((channel - 1) / LevelGrid::kColumns, (channel - 1) % LevelGrid::kColumns);
    if (!cell)
        return;
    QAccessibleEvent event(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}
