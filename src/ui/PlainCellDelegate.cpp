#include "ui/PlainCellDelegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>

void PlainCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : nullptr;
    // The same inset from the cell's edges as the style's own item text.
    const int margin =
        style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 3;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const int flags = alignment.isValid() ? alignment.toInt()
                                          : static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    QString text = index.data(Qt::DisplayRole).toString();
    if (TextWidth(text, option.font) > textRect.width())
        text = QFontMetrics(option.font).elidedText(text, Qt::ElideRight, textRect.width());

    painter->save();
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, flags, text);
    painter->restore();

    if ((option.state & QStyle::State_HasFocus) && style) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
    }
}

int PlainCellDelegate::TextWidth(const QString& text, const QFont& font) const {
    if (font != measuredFont_ || widths_.size() >= kWidthsKept) {
        widths_.clear();
        measuredFont_ = font;
    }
    auto found = widths_.constFind(text);
    if (found != widths_.constEnd())
        return *found;
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths_.insert(text, width);
    return width;
}
