#pragma once
// Draws a table cell as a line of text on the table's background, selected cells highlighted:
// what a grid of levels needs. The style's general item drawing lays out icon, check box and
// text for every cell, which costs most of a grid repaint when levels change many times a
// second. Text wider than its cell is elided, as the general drawing does.

#include <QFont>
#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>

class PlainCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The style's size for the same cell. A tree view asks for it whenever a cell of its first
    // row changes, and the style lays the text out to answer; a list of counts shows the same
    // few texts again, so answers are kept by text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int TextWidth(const QString& text, const QFont& font) const;

    // Measuring a text costs more than drawing it; a grid shows the same few texts again.
    static constexpr int kWidthsKept = 1024;
    mutable bool measured_ = false;
    mutable QFont measuredFont_;
    mutable QHash<QString, int> widths_;
    mutable int textHeight_ = 0, textAscent_ = 0; // of measuredFont_
    mutable QFont sizedFont_;
    mutable const QStyle* sizedStyle_ = nullptr;
    mutable QHash<QString, QSize> sizes_;
};
