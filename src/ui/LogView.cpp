#include "ui/LogView.h"

#include "ui/LogViewAccessible.h"
#include "ui/QuietScrollBar.h"
#include "ui/RepaintPacer.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 4; // left of the text, as a text box has it

// Line ends as a text box takes them: a new line, or a line or paragraph separator.
bool EndsLine(QChar c) {
    return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The region holds all of the rectangle.
bool Covers(const QRegion& region, const QRect& rect) {
    if (rect.isEmpty())
        return true;
    if (region.rectCount() == 1)
        return region.boundingRect().contains(rect);
    return (QRegion(rect) - region).isEmpty();
}

} // namespace

LogView::LogView(int capacity, QWidget* parent)
    : QAbstractScrollArea(parent), lines_(capacity), pacer_(new RepaintPacer(
                                                         kRefreshMs, [this] { Refresh(); }, this)),
      rowsBar_(new QuietScrollBar(Qt::Vertical)), copyText_(QStringLiteral("复制")),
      selectAllText_(QStringLiteral("全选")) {
    setVerticalScrollBar(rowsBar_);
    setHorizontalScrollBar(new QuietScrollBar(Qt::Horizontal, this));
    // Filled bars are opaque: a moved slider repaints the bar alone, not every widget
    // behind it up to the window.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        bar->setAutoFillBackground(true);
    rowsBar_->setSingleStep(1);
    setFocusPolicy(Qt::StrongFocus);
    MeasureFont();
    LogViewAccessible::Install();
}

// --- the text --------------------------------------------------------------------------------

QString LogView::Row(int row) const {
    if (!notice_.isEmpty()) {
        if (row == 0)
            return notice_;
        --row;
    }
    return lines_.At(lines_.FirstNumber() + row);
}

QString LogView::toPlainText() const {
    QStringList rows;
    rows.reserve(RowCount());
    if (!notice_.isEmpty())
        rows << notice_;
    for (qint64 n = lines_.FirstNumber(); n < lines_.EndNumber(); ++n)
        rows << lines_.At(n);
    return rows.join(QLatin1Char('\n'));
}

int LogView::blockCount() const {
    return std::max(1, RowCount());
}

void LogView::clear() {
    lines_.Clear();
    measured_.fill({}); // lines are numbered from 0 again
    drawn_.fill({});
    notice_.clear();
    shown_ = {};
    pacer_->Cancel();
    hasSelection_ = false;
    widest_ = 0;
    SetRanges(View{});
    RepaintAll();
    if (QAccessible::isActive())
        ReportTextChanges(this, reported_.Cleared());
    else
        reported_.Forget();
    emit textChanged();
}

void LogView::setPlainText(const QString& text) {
    QSignalBlocker quiet(this);
    clear();
    AppendLines({text});
    ReportText();
    quiet.unblock();
    emit textChanged();
}

void LogView::SetNoticeText(std::function<QString(qint64)> text) {
    noticeText_ = std::move(text);
}

void LogView::AppendLines(const QStringList& texts) {
    for (const QString& text : texts) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (EndsLine(text[i])) {
                lines_.Append(text.mid(start, i - start));
                start = i + 1;
            }
        lines_.Append(start == 0 ? text : text.mid(start));
    }
    if (noticeText_ && lines_.Dropped() > 0)
        notice_ = noticeText_(lines_.Dropped());
    pacer_->Request();
    emit textChanged();
}

// --- what is shown ---------------------------------------------------------------------------

int LogView::RowOf(qint64 name) const {
    if (name == kNoticeName)
        return 0;
    return (shown_.notice ? 1 : 0) + static_cast<int>(name - shown_.first);
}

qint64 LogView::NameOf(int row) const {
    if (shown_.notice) {
        if (row == 0)
            return kNoticeName;
        --row;
    }
    return shown_.first + row;
}

const QString& LogView::TextOf(qint64 name) const {
    return name == kNoticeName ? notice_ : lines_.At(name);
}

LogView::View LogView::CurrentView() const {
    View v;
    v.top = rowsBar_->value();
    v.topName = NameOf(v.top);
    v.endNumber = shown_.end;
    v.following = FollowsNewest();
    v.noticeInView = shown_.notice && v.top == 0;
    return v;
}

bool LogView::FollowsNewest() const {
    return rowsBar_->value() >= rowsBar_->maximum();
}

int LogView::VisibleRows() const {
    return std::max(1, viewport()->height() / rowHeight_);
}

void LogView::Refresh() {
    pacer_->Cancel();
    if (!isVisible())
        return; // shown when the box is shown
    const View before = CurrentView();
    shown_ = {lines_.FirstNumber(), lines_.EndNumber(), !notice_.isEmpty()};
    SetRanges(before);
    RepaintAfterAppend(before);
    ReportText();
}

void LogView::ReportText() {
    // Without a screen reader this check is all a refresh adds.
    if (QAccessible::isActive())
        ReportTextChanges(this, reported_.Since(lines_, notice_));
    else
        reported_.Forget();
}

void LogView::SetRanges(const View& before) {
    const int visible = VisibleRows();
    const int last = std::max(0, shown_.Rows() - visible);
    int top = last;
    if (!before.following) {
        // Reading further up: the same line stays on top while older ones go.
        const bool gone = before.topName != kNoticeName && before.topName < shown_.first;
        top = gone ? 0 : std::clamp(RowOf(before.topName), 0, last);
    }
    quietScroll_ = true;
    if (rowsBar_->pageStep() != visible)
        rowsBar_->setPageStep(visible);
    {
        // A new range makes the area lay out its bars again, which repaints both. The
        // vertical bar is always shown, so that is not needed for it.
        const bool relayout = verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn;
        const QSignalBlocker quiet(relayout ? nullptr : rowsBar_);
        rowsBar_->SetRangeAndValue(0, last, top);
    }
    QScrollBar* across = horizontalScrollBar();
    const int width = viewport()->width();
    if (across->pageStep() != width)
        across->setPageStep(width);
    const int acrossLast = std::max(0, widest_ + 2 * kMargin - width);
    if (across->maximum() != acrossLast)
        across->setRange(0, acrossLast);
    quietScroll_ = false;
}

void LogView::RepaintAll() {
    paintedTop_ = rowsBar_->value();
    viewport()->update();
}

int LogView::Slots() const {
    return viewport()->height() / rowHeight_ + 1;
}

void LogView::MatchSlotsToViewport() {
    slotRight_.resize(static_cast<std::size_t>(Slots()), viewport()->width());
}

void LogView::RepaintAfterAppend(const View& before) {
    const View now = CurrentView();
    // Below the notice, rows are consecutive lines: with the same line on top, only the rows
    // from the first new line down change. Any other move changes every slot.
    const bool same = now.topName == before.topName && !before.noticeInView && !now.noticeInView;
    paintedTop_ = now.top;
    RepaintSlotsFrom(same ? std::max(0, RowOf(before.endNumber) - now.top) : 0);
}

void LogView::RepaintSlotsFrom(int first) {
    MatchSlotsToViewport();
    const int x = kMargin - horizontalScrollBar()->value();
    QRegion dirty;
    for (int slot = std::max(0, first); slot < Slots(); ++slot) {
        const int row = paintedTop_ + slot;
        const int right = std::max(row < shown_.Rows() ? RowRight(row, x) : 0,
                                   slotRight_[static_cast<std::size_t>(slot)]);
        if (right > 0)
            dirty += SlotInk(slot, right);
    }
    if (!dirty.isEmpty())
        viewport()->update(dirty);
}

QRect LogView::SlotInk(int slot, int right) const {
    return QRect(0, slot * rowHeight_ - overflow_, right, rowHeight_ + 2 * overflow_);
}

int LogView::TextWidth(qint64 name) const {
    if (name == kNoticeName)
        return QFontMetrics(textFont_).horizontalAdvance(notice_);
    MeasuredLine& entry = measured_[static_cast<std::size_t>(name) % measured_.size()];
    if (entry.name == name)
        return entry.width;
    const QString& text = lines_.At(name);
    qreal width = 0;
    for (const QChar c : text) {
        // Control characters (a tab) are laid out, not just advanced.
        if (c.unicode() >= latinAdvance_.size() || c.unicode() < 0x20) {
            width = QFontMetricsF(textFont_).horizontalAdvance(text);
            break;
        }
        width += latinAdvance_[c.unicode()];
    }
    entry = {name, static_cast<int>(std::ceil(width))};
    return entry.width;
}

int LogView::RowRight(int row, int x) const {
    const qint64 name = NameOf(row);
    const qint64 from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    if (hasSelection_ && name >= from && name <= to)
        return viewport()->width();
    // A little past the advance: a last glyph may reach beyond it.
    constexpr int kOverhang = 4;
    return std::max(0, x + TextWidth(name) + kOverhang);
}

// --- painting --------------------------------------------------------------------------------

void LogView::MeasureFont() {
    measured_.fill({});
    drawn_.fill({});
    // The window's font, drawn without the typographic shaping (kerning, ligatures) that
    // costs most of a line's drawing; scripts that need shaping to be legible still get it.
    textFont_ = font();
    textFont_.setStyleStrategy(QFont::PreferNoShaping);
    const QFontMetrics metrics(textFont_);
    const QFontMetricsF exact(textFont_);
    for (std::size_t c = 0; c < latinAdvance_.size(); ++c)
        latinAdvance_[c] = exact.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    // Lines in Chinese are drawn in a fallback font that may stand taller than this one.
    const int tallest =
        std::max(metrics.height(), metrics.boundingRect(QStringLiteral("中文Ágj")).height());
    rowHeight_ = std::max(1, std::max(metrics.lineSpacing(), tallest));
    ascent_ = metrics.ascent() + (rowHeight_ - metrics.height()) / 2;
    overflow_ = rowHeight_ / 2;
    widest_ = 0;
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(textFont_);
    const QRect area = event->rect();
    const int top = rowsBar_->value();
    const int x = kMargin - horizontalScrollBar()->value();
    const qint64 from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    const QPalette& colours = palette();
    int widest = widest_;
    MatchSlotsToViewport();
    // Rows next to the area are painted too: their accents or descenders may reach into it.
    const int lastSlot = std::min(Slots() - 1, (area.bottom() + overflow_) / rowHeight_);
    for (int slot = std::max(0, (area.top() - overflow_) / rowHeight_); slot <= lastSlot; ++slot) {
        const int y = slot * rowHeight_;
        const int row = top + slot;
        int right = 0;
        if (row < shown_.Rows()) {
            const qint64 name = NameOf(row);
            if (hasSelection_ && name >= from && name <= to) {
                painter.fillRect(QRect(0, y, viewport()->width(), rowHeight_),
                                 colours.brush(QPalette::Highlight));
                painter.setPen(colours.color(QPalette::HighlightedText));
            } else {
                painter.setPen(colours.color(QPalette::Text));
            }
            const bool selected = hasSelection_ && name >= from && name <= to;
            if (const QImage* drawn = selected ? nullptr : Drawn(name))
                painter.drawImage(QPoint(x, y), *drawn);
            else
                painter.drawText(QPoint(x, y + ascent_), TextOf(name));
            right = RowRight(row, x);
            widest = std::max(widest, TextWidth(name));
        }
        // What the region did not reach is still on screen from before. Ink past the
        // viewport's edges never was: the region, clipped to the viewport, cannot cover it.
        int& painted = slotRight_[static_cast<std::size_t>(slot)];
        painted = Covers(event->region(), SlotInk(slot, painted) & viewport()->rect())
                      ? right
                      : std::max(painted, right);
    }
    if (widest > widest_) {
        widest_ = widest;
        ScheduleWidthCheck();
    }
}

const QImage* LogView::Drawn(qint64 name) const {
    if (name == kNoticeName)
        return nullptr;
    DrawnLine& entry = drawn_[static_cast<std::size_t>(name) % drawn_.size()];
    const qreal scale = viewport()->devicePixelRatioF();
    if (entry.name == name && entry.row.devicePixelRatio() == scale)
        return &entry.row;
    const QString& text = lines_.At(name);
    // Control characters (a tab) need the full layout of drawText; a very long line would
    // keep much memory for pixels mostly out of view.
    constexpr int kWidestDrawn = 1600;
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; }) ||
        TextWidth(name) > kWidestDrawn)
        return nullptr;
    // The row's height and the text's width, and a little past it where a last glyph may
    // reach; without an alpha channel, so that it goes onto the window as a plain copy.
    entry.name = name;
    entry.row = QImage(static_cast<int>(std::ceil((TextWidth(name) + 4) * scale)),
                       static_cast<int>(std::ceil(rowHeight_ * scale)), QImage::Format_RGB32);
    entry.row.setDevicePixelRatio(scale);
    entry.row.fill(palette().color(QPalette::Base));
    QPainter painter(&entry.row);
    painter.setFont(textFont_);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPoint(0, ascent_), text);
    return &entry.row;
}

void LogView::ScheduleWidthCheck() {
    // Not while painting: showing the horizontal bar resizes the viewport being painted.
    if (widthCheckPending_)
        return;
    widthCheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
        widthCheckPending_ = false;
        SetRanges(CurrentView());
    });
}

void LogView::resizeEvent(QResizeEvent* event) {
    const bool following = FollowsNewest();
    QAbstractScrollArea::resizeEvent(event);
    View keep = CurrentView();
    keep.following = following;
    SetRanges(keep);
    RepaintAll();
}

void LogView::scrollContentsBy(int dx, int /*dy*/) {
    if (quietScroll_)
        return;
    // Moved by the user: what is painted moves along, and only the uncovered rows are painted.
    const int moved = paintedTop_ - rowsBar_->value();
    paintedTop_ = rowsBar_->value();
    if (dx == 0 && std::abs(moved) < VisibleRows()) {
        // The slots' painted widths move with what is painted; the uncovered ones are
        // repainted whole.
        MatchSlotsToViewport();
        const int width = viewport()->width();
        if (moved > 0) {
            slotRight_.insert(slotRight_.begin(), static_cast<std::size_t>(moved), width);
            slotRight_.resize(static_cast<std::size_t>(Slots()));
        } else if (moved < 0) {
            slotRight_.erase(slotRight_.begin(), slotRight_.begin() - moved);
            slotRight_.resize(static_cast<std::size_t>(Slots()), width);
        }
        viewport()->scroll(0, moved * rowHeight_);
        // Glyphs reaching over the edge between moved and uncovered rows are drawn again.
        const int edge = moved > 0 ? moved * rowHeight_ : viewport()->height() + moved * rowHeight_;
        viewport()->update(0, edge - overflow_, width, 2 * overflow_);
    } else {
        viewport()->update();
    }
}

void LogView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    Refresh();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        MeasureFont();
        SetRanges(CurrentView());
        RepaintAll();
    } else if (event->type() == QEvent::PaletteChange ||
               event->type() == QEvent::ActivationChange) {
        drawn_.fill({}); // in other colours now
        RepaintAll();
    }
}

// --- selection -------------------------------------------------------------------------------

void LogView::selectAll() {
    if (RowCount() == 0)
        return;
    anchor_ = notice_.isEmpty() ? lines_.FirstNumber() : kNoticeName;
    cursor_ = lines_.EndNumber() - 1;
    hasSelection_ = true;
    viewport()->update();
}

QString LogView::SelectedText() const {
    if (!hasSelection_)
        return {};
    const qint64 from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    QStringList rows;
    if (from == kNoticeName && !notice_.isEmpty())
        rows << notice_;
    for (qint64 n = std::max(from, lines_.FirstNumber()); n <= to && n < lines_.EndNumber(); ++n)
        rows << lines_.At(n);
    return rows.join(QLatin1Char('\n'));
}

bool LogView::SelectedRows(int* first, int* last) const {
    if (!hasSelection_)
        return false;
    // The rows SelectedText() gives: the notice if it is selected, and the selected lines kept.
    const qint64 from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    const int noticeRows = notice_.isEmpty() ? 0 : 1;
    const bool notice = from == kNoticeName && noticeRows == 1;
    const qint64 firstLine = std::max(from, lines_.FirstNumber());
    const qint64 lastLine = std::min(to, lines_.EndNumber() - 1);
    if (!notice && firstLine > lastLine)
        return false;
    *first = notice ? 0 : noticeRows + static_cast<int>(firstLine - lines_.FirstNumber());
    *last =
        firstLine > lastLine ? 0 : noticeRows + static_cast<int>(lastLine - lines_.FirstNumber());
    return true;
}

void LogView::SelectRows(int first, int last) {
    hasSelection_ = first >= 0 && first <= last && last < RowCount();
    if (hasSelection_) {
        const int noticeRows = notice_.isEmpty() ? 0 : 1;
        const auto name = [&](int row) {
            return row < noticeRows ? kNoticeName : lines_.FirstNumber() + (row - noticeRows);
        };
        anchor_ = name(first);
        cursor_ = name(last);
    }
    viewport()->update();
}

void LogView::copy() const {
    if (hasSelection_)
        QApplication::clipboard()->setText(SelectedText());
}

void LogView::SetMenuTexts(const QString& copy, const QString& selectAll) {
    copyText_ = copy;
    selectAllText_ = selectAll;
}

int LogView::RowAt(int y) const {
    const int row = rowsBar_->value() + std::max(0, y) / rowHeight_;
    return std::min(row, shown_.Rows() - 1);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (shown_.Rows() == 0)
        return;
    const qint64 name = NameOf(RowAt(static_cast<int>(event->position().y())));
    const qint64 from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    if (event->button() == Qt::RightButton && hasSelection_ && name >= from && name <= to)
        return; // the menu acts on the selection under the pointer
    if (!(event->modifiers() & Qt::ShiftModifier) || !hasSelection_)
        anchor_ = name;
    cursor_ = name;
    hasSelection_ = true;
    selecting_ = event->button() == Qt::LeftButton;
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton) || shown_.Rows() == 0)
        return;
    const int y = static_cast<int>(event->position().y());
    // Dragging past an edge scrolls on, a row per move.
    if (y < 0)
        rowsBar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (y >= viewport()->height())
        rowsBar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    cursor_ = NameOf(RowAt(std::min(y, viewport()->height() - 1)));
    viewport()->update();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    selecting_ = false;
    event->accept();
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::MoveToStartOfDocument) ||
               event->key() == Qt::Key_Home) {
        rowsBar_->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End) {
        rowsBar_->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(copyText_, this, &LogView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection_);
    QAction* all = menu.addAction(selectAllText_, this, &LogView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(RowCount() > 0);
    menu.exec(event->globalPos());
}
