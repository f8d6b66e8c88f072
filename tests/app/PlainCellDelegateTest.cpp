// The grid's plain cell drawing puts the text where the style's own item drawing puts it:
// same place for each alignment, elided when the cell is too narrow, highlighted when selected.

#include "ui/PlainCellDelegate.h"

#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// `ink` is the bounding box of every pixel that differs from `background`, in viewport
// coordinates.
struct Drawn {
    QRect ink; // where the text's pixels are
    QRgb background{};
};

// A one-cell table with no headers, grid or focus, so every pixel in the cell comes from the
// delegate. The window is 40 pixels wider than the column, so the cell is never clipped by the
// window.
Drawn DrawCell(QAbstractItemDelegate* delegate, const QString& text, Qt::Alignment alignment,
               int columnWidth, bool selected) {
    QTableWidget table(1, 1);
    table.horizontalHeader()->setVisible(false);
    table.verticalHeader()->setVisible(false);
    table.setShowGrid(false);
    table.setFocusPolicy(Qt::NoFocus); // the focus frame would make the whole cell ink
    table.setColumnWidth(0, columnWidth);
    table.setRowHeight(0, 18);
    table.setItemDelegate(delegate);
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    table.setItem(0, 0, item);
    // Selection is set after setItem because the item must already be in the table to be selected.
    item->setSelected(selected);
    table.resize(columnWidth + 40, 60);
    table.show();
    // Waits for exposure so that grab() returns the painted cell.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    const QImage image = table.viewport()->grab().toImage();
    const QRect cell = table.visualRect(table.model()->index(0, 0));
    Drawn drawn;
    QHash<QRgb, int> colours; // the background is the cell's commonest colour
    // First pass counts each colour. The background switches whenever a colour's count passes the
    // current leader's, so it ends as the most frequent colour. When the cell is selected, that is
    // the highlight colour.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (++colours[image.pixel(x, y)] > colours.value(drawn.background))
                drawn.background = image.pixel(x, y);
    // Second pass joins 1×1 rectangles for every non-background pixel into one bounding box.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixel(x, y) != drawn.background)
                drawn.ink |= QRect(x, y, 1, 1);
    return drawn;
}

TEST(PlainCellDelegate, PlacesTextAsTheStylesItemDrawingDoes) {
    const struct {
        const char* text;
        Qt::Alignment alignment;
        int width;
        bool selected;
        bool elided;
    } cases[] = {
        {"255", Qt::AlignLeft | Qt::AlignVCenter, 35, false, false},
        {"7", Qt::AlignRight | Qt::AlignVCenter, 35, false, false},
        {"128", Qt::AlignCenter, 60, false, false},
        {"0", Qt::AlignLeft | Qt::AlignTop, 35, true, false},
        {"a text much wider than its cell", Qt::AlignLeft | Qt::AlignVCenter, 40, false, true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // Fresh delegates each round, so nothing one case caches can reach the next.
        QStyledItemDelegate general;
        PlainCellDelegate plain;
        const Drawn expected = DrawCell(&general, text, c.alignment, c.width, c.selected);
        const Drawn drawn = DrawCell(&plain, text, c.alignment, c.width, c.selected);
        // If the style drew no text, every comparison below would pass on empty rectangles, so
        // this stops the case.
        ASSERT_FALSE(expected.ink.isEmpty()) << c.text;
        EXPECT_EQ(drawn.background, expected.background) << c.text;
        // Left, top and bottom may differ by up to 2 pixels. Right is checked below because
        // elision may cut the text at a different letter.
        for (const auto& [got, want] : {std::pair{drawn.ink.left(), expected.ink.left()},
                                        std::pair{drawn.ink.top(), expected.ink.top()},
                                        std::pair{drawn.ink.bottom(), expected.ink.bottom()}})
            EXPECT_NEAR(got, want, 2) << c.text;
        // Elided, the text may keep a letter more than the style keeps, and stays inside.
        if (c.elided)
            EXPECT_LT(drawn.ink.right(), c.width - 3) << c.text;
        else
            EXPECT_NEAR(drawn.ink.right(), expected.ink.right(), 2) << c.text;
    }
}

// Both delegates get the same option and index at every step. A text seen before must not bring
// back a size measured with another font, and two-line and empty texts must match too.
TEST(PlainCellDelegate, SizesACellAsTheStyleDoesAlsoWhenItsTextComesBack) {
    QTreeWidget list;
    list.setColumnCount(1);
    auto* item = new QTreeWidgetItem(&list);
    PlainCellDelegate plain;
    QStyledItemDelegate general;
    QStyleOptionViewItem option;
    // initFrom takes font, palette and state from the tree; `widget` lets both delegates ask the
    // same style.
    option.initFrom(&list);
    option.widget = &list;
    const QModelIndex index = list.model()->index(0, 0);
    QFont big = list.font();
    big.setPointSize(big.pointSize() * 2);
    // Texts come back (kept answers) and the font changes between them (answers dropped).
    const struct {
        const char* text;
        bool bigFont;
    } steps[] = {{"44", false}, {"a longer text, 12 s", false}, {"44", false},
                 {"44", true},  {"a longer text, 12 s", true},  {"two\nlines", false},
                 {"", false}};
    for (const auto& step : steps) {
        item->setText(0, QString::fromUtf8(step.text));
        // The font is set on the option each step because sizeHint measures with the option's
        // font, not the widget's.
        option.font = step.bigFont ? big : list.font();
        EXPECT_EQ(plain.sizeHint(option, index), general.sizeHint(option, index))
            << step.text << (step.bigFont ? " (big font)" : "");
    }
}

} // namespace
