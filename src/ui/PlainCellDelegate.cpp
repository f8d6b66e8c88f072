/*
 * Paints each cell by hand: a highlight fill when selected, then the display text placed by its
 * alignment, cut to the cell's inner width and drawn from its baseline, then the style's focus
 * frame. TextWidth keeps measured widths, and the font's height and ascent, per font; paint reads
 * textHeight_ and textAscent_ only after TextWidth has run for option.font. sizeHint hands cells
 * with an icon, a check state, their own size or font, or several lines to the base delegate, and
 * keeps the base delegate's answer for every other text per font and style.
 */
#include "ui/PlainCellDelegate.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

void PlainCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // Disabled is tested first, so a disabled cell takes the Disabled colours even in the active
    // window.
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
    // With no alignment from the model, the text sits left and vertically centred.
    const int flags = alignment.isValid() ? alignment.toInt()
                                          : static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    QString text = index.data(Qt::DisplayRole).toString();
    // This call also measures the font again if it changed, so the height and ascent used below
    // belong to option.font.
    int width = TextWidth(text, option.font);
    if (width > textRect.width()) {
        text = QFontMetrics(option.font).elidedText(text, Qt::ElideRight, textRect.width());
        // Measured again after eliding, so right or centred alignment places the shortened text
        // and not the full one.
        width = TextWidth(text, option.font);
    }

    // Placed here and drawn from its baseline: drawing into a rectangle lays the text out
    // first, which costs several times the drawing.
    const Qt::Alignment align =
        QStyle::visualAlignment(option.direction, Qt::Alignment::fromInt(flags));
    int x = textRect.left();
    if (align & Qt::AlignRight)
        x = textRect.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        x = textRect.left() + (textRect.width() - width) / 2;
    int y = textRect.top() + (textRect.height() - textHeight_) / 2;
    if (align & Qt::AlignTop)
        y = textRect.top();
    else if (align & Qt::AlignBottom)
        y = textRect.bottom() + 1 - textHeight_;

    painter->save();
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // y is the top of the text line; adding the ascent gives the baseline that drawText(QPoint)
    // expects.
    painter->drawText(QPoint(x, y + textAscent_), text);
    painter->restore();

    if ((option.state & QStyle::State_HasFocus) && style) {
        // As the style's item drawing asks for it: the view has already decided that the
        // focus shows.
        QStyleOptionFocusRect focus;
        // Copies only the QStyleOption part of the item option into the focus option.
        focus.QStyleOption::operator=(option);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &option, view);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
    }
}

int PlainCellDelegate::TextWidth(const QString& text, const QFont& font) const {
    // All cached widths are dropped on the first call, on a font change, or once kWidthsKept
    // entries are held, so the cache never grows past 1024 texts.
    if (!measured_ || font != measuredFont_ || widths_.size() >= kWidthsKept) {
        measured_ = true;
        widths_.clear();
        measuredFont_ = font;
        const QFontMetrics metrics(font);
        textHeight_ = metrics.height();
        textAscent_ = metrics.ascent();
    }
    auto found = widths_.constFind(text);
    if (found != widths_.constEnd())
        return *found;
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths_.insert(text, width);
    return width;
}

QSize PlainCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Only a plain line of text is sized by its text alone.
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool plain =
        !index.data(Qt::DecorationRole).isValid() && !index.data(Qt::CheckStateRole).isValid() &&
        !index.data(Qt::SizeHintRole).isValid() && !index.data(Qt::FontRole).isValid() &&
        std::none_of(text.begin(), text.end(), [](QChar c) {
            return c == QLatin1Char('\n') || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator;
        });
    if (!plain)
        return QStyledItemDelegate::sizeHint(option, index);
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    // The cache is dropped on the same rules as the widths, with the style compared by pointer.
    if (option.font != sizedFont_ || style != sizedStyle_ || sizes_.size() >= kWidthsKept) {
        sizes_.clear();
        sizedFont_ = option.font;
        sizedStyle_ = style;
    }
    auto found = sizes_.constFind(text);
    if (found != sizes_.constEnd())
        return *found;
    // A stored size is the base delegate's own answer for that text under the same font and style.
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    sizes_.insert(text, size);
    return size;
}
