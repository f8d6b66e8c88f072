#pragma once
// The level grid as assistive technology sees it: a table of 32 rows by 16 columns, each
// cell's text the level as shown, with the column numbers as column headers and each row's
// first channel as its row header, as the item table it replaced reported itself. The cell
// under the keyboard mark is the focused and selected one.

#include <QAccessibleWidget>

#include <vector>

class LevelGrid;

class LevelGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit LevelGridAccessible(LevelGrid* grid);
    ~LevelGridAccessible() override;

    // Makes every LevelGrid answer with one of these; called by each LevelGrid, acts once.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType t) override;
    // Children: the 16 column headers, then per row its header and its 16 cells.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    LevelGrid* Grid() const;
    // The cell at a grid position: row 0 the column headers, column 0 the row headers.
    QAccessibleInterface* GridCell(int gridRow, int gridColumn) const;

private:
    mutable std::vector<QAccessible::Id> cells_; // by gridRow * 17 + gridColumn; 0: not made
};

// Tell assistive technology that the channel's level changed, or that it has the focus; call
// only while QAccessible::isActive().
void ReportGridLevelChange(LevelGrid* grid, int channel);
void ReportGridFocus(LevelGrid* grid, int channel);
