#include "ui/LiveLabel.h"

#include <QAccessible>
#include <QPainter>

LiveLabel::LiveLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Opaque: a new text repaints this line alone, not the page behind it.
    setAutoFillBackground(true);
}

void LiveLabel::SetLiveText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    update();
    // A screen reader reads the line as the label's name.
    if (QAccessible::isActive())
        setAccessibleName(text_);
}

QSize LiveLabel::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 40, fontMetrics().height() + 4};
}

QSize LiveLabel::minimumSizeHint() const {
    return {0, fontMetrics().height() + 4};
}

void LiveLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text_, Qt::ElideRight, area.width()));
}
