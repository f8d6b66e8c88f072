#include "ui/HistoryPlot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::int64_t kMsNs = 1'000'000;
constexpr std::int64_t kShortestSpanNs = 500 * kMsNs, kLongestSpanNs = 60'000 * kMsNs;
constexpr int kGapBand = 24, kMargin = 6, kAxis = 16;

QColor GapColour(HistoryPlot::GapKind kind) {
    switch (kind) {
    case HistoryPlot::GapKind::Over1s:
        return QColor(0xe0, 0x40, 0x40);
    case HistoryPlot::GapKind::Over100ms:
        return QColor(0xf0, 0x90, 0x30);
    case HistoryPlot::GapKind::Over25ms:
        break;
    }
    return QColor(0xe8, 0xd0, 0x40);
}

} // namespace

std::vector<HistoryPlot::Gap> HistoryPlot::Gaps(const HistorySamples& samples, std::int64_t fromNs,
                                                std::int64_t toNs) {
    std::vector<Gap> gaps;
    for (std::size_t i = 1; i < samples.Size(); ++i) {
        const std::int64_t end = samples.TimeNs(i);
        if (end < fromNs || end > toNs)
            continue;
        const std::int64_t gap = end - samples.TimeNs(i - 1);
        if (gap <= 25 * kMsNs)
            continue;
        const GapKind kind = gap > 1000 * kMsNs  ? GapKind::Over1s
                             : gap > 100 * kMsNs ? GapKind::Over100ms
                                                 : GapKind::Over25ms;
        gaps.push_back({samples.TimeNs(i - 1), end, kind});
    }
    return gaps;
}

HistoryPlot::HistoryPlot(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor HistoryPlot::SeriesColour(int series) {
    static const std::array<QColor, 8> colours = {
        QColor(0x40, 0xa0, 0xff), QColor(0x60, 0xd0, 0x60), QColor(0xff, 0x80, 0x40),
        QColor(0xd0, 0x60, 0xd0), QColor(0xf0, 0xe0, 0x40), QColor(0x40, 0xe0, 0xe0),
        QColor(0xff, 0x60, 0x80), QColor(0xc0, 0xc0, 0xc0)};
    return colours[static_cast<std::size_t>(series) % colours.size()];
}

void HistoryPlot::SetSamples(const HistorySamples* samples) {
    samples_ = samples;
    update();
}

void HistoryPlot::SetPaused(bool paused) {
    if (paused && !endNs_)
        endNs_ = EndNs();
    if (!paused)
        endNs_.reset();
    paused_ = paused;
    update();
}

void HistoryPlot::ShowNewest() {
    endNs_.reset();
    paused_ = false;
    update();
}

void HistoryPlot::Zoom(double factor) {
    spanNs_ = std::clamp(static_cast<std::int64_t>(static_cast<double>(spanNs_) * factor),
                         kShortestSpanNs, kLongestSpanNs);
    update();
}

void HistoryPlot::Pan(std::int64_t ns) {
    std::int64_t end = EndNs() + ns;
    const std::int64_t newest =
        samples_ && samples_->Size() > 0 ? samples_->TimeNs(samples_->Size() - 1) : end;
    if (end >= newest && !paused_)
        endNs_.reset();
    else
        endNs_ = std::min(end, newest);
    update();
}

std::int64_t HistoryPlot::EndNs() const {
    if (endNs_)
        return *endNs_;
    return samples_ && samples_->Size() > 0 ? samples_->TimeNs(samples_->Size() - 1) : 0;
}

std::vector<HistoryPlot::Gap> HistoryPlot::GapsInView() const {
    if (!samples_)
        return {};
    const std::int64_t end = EndNs();
    return Gaps(*samples_, end - spanNs_, end);
}

QRect HistoryPlot::LevelArea() const {
    return QRect(kMargin, kMargin, width() - 2 * kMargin,
                 height() - 2 * kMargin - kGapBand - kAxis - 4);
}

QRect HistoryPlot::GapArea() const {
    const QRect levels = LevelArea();
    return QRect(levels.left(), levels.bottom() + 4, levels.width(), kGapBand);
}

void HistoryPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QRect levels = LevelArea(), gaps = GapArea();
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(levels.adjusted(0, 0, -1, -1));
    painter.drawRect(gaps.adjusted(0, 0, -1, -1));
    const std::int64_t end = EndNs(), start = end - spanNs_;
    const auto x = [&](std::int64_t t) {
        return levels.left() +
               static_cast<double>(t - start) / static_cast<double>(spanNs_) * (levels.width() - 1);
    };
    // The time axis: seconds before the right edge.
    painter.setPen(palette().color(QPalette::Text));
    const QRect axis(levels.left(), gaps.bottom() + 2, levels.width(), kAxis);
    painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("-%1 s").arg(static_cast<double>(spanNs_) / 1e9, 0, 'g', 3));
    painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter,
                     endNs_ ? QStringLiteral("‖") : QStringLiteral("0 s"));
    if (!samples_ || samples_->Size() == 0)
        return;
    for (const Gap& gap : Gaps(*samples_, start, end)) {
        const double from = std::max<double>(gaps.left(), x(gap.fromNs));
        const double to = std::max(from + 2.0, x(gap.toNs));
        painter.fillRect(QRectF(from, gaps.top() + 1, to - from, gaps.height() - 2),
                         GapColour(gap.kind));
    }
    // Each series as one path: the first sample in view and every one after, each level a
    // step until the next packet changes it.
    const std::size_t size = samples_->Size();
    std::size_t first = 0;
    {
        std::size_t low = 0, high = size;
        while (low < high) { // the first sample at or after the start
            const std::size_t middle = (low + high) / 2;
            if (samples_->TimeNs(middle) < start)
                low = middle + 1;
            else
                high = middle;
        }
        first = low > 0 ? low - 1 : 0;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(levels.adjusted(1, 1, -1, -1));
    const auto y = [&](std::uint8_t level) {
        return levels.bottom() - 1 - level / 255.0 * (levels.height() - 3);
    };
    for (int s = 0; s < samples_->SeriesCount(); ++s) {
        QPainterPath path;
        bool started = false;
        for (std::size_t i = first; i < size && samples_->TimeNs(i) <= end; ++i) {
            const QPointF point(x(samples_->TimeNs(i)), y(samples_->Level(i, s)));
            if (!started) {
                path.moveTo(point);
                started = true;
            } else {
                path.lineTo(point.x(), path.currentPosition().y());
                path.lineTo(point);
            }
        }
        if (started && !endNs_)
            path.lineTo(levels.right(), path.currentPosition().y());
        painter.setPen(QPen(SeriesColour(s), 1.5));
        painter.drawPath(path);
    }
}

void HistoryPlot::wheelEvent(QWheelEvent* event) {
    Zoom(event->angleDelta().y() > 0 ? 1 / 1.5 : 1.5);
    event->accept();
}

void HistoryPlot::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position().toPoint();
    dragEndNs_ = EndNs();
}

void HistoryPlot::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || LevelArea().width() <= 0)
        return;
    const int dx = event->position().toPoint().x() - dragFrom_.x();
    const auto ns = static_cast<std::int64_t>(static_cast<double>(-dx) / LevelArea().width() *
                                              static_cast<double>(spanNs_));
    Pan(dragEndNs_ + ns - EndNs());
}

void HistoryPlot::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        Zoom(1 / 1.5);
        break;
    case Qt::Key_Minus:
        Zoom(1.5);
        break;
    case Qt::Key_Left:
        Pan(-spanNs_ / 10);
        break;
    case Qt::Key_Right:
        Pan(spanNs_ / 10);
        break;
    case Qt::Key_Home:
        ShowNewest();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
