/*
 * Keeps the 512 levels and their marks, and paints them in a scroll area whose top row and left
 * column of headings stay fixed while the level cells scroll under them. SetLevels compares each
 * incoming level with the stored one and asks for a repaint of only the changed runs. paintEvent
 * then copies each unmarked cell other than the current one from levelCells_, an image of all 256
 * level cells that RenderCells draws from the texts PrepareTexts laid out. It draws marked cells,
 * the current cell and the headings through PaintCell. Changing the format, width or height marks
 * that image stale, so the next paint redraws it; keyboard, mouse and SetCurrentChannel move the
 * current channel, scroll it into view and report it to screen readers through
 * LevelGridAccessible.
 */
#include "ui/LevelGrid.h"

#include "ui/LevelGridAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Smallest column width and row height SetColumnWidth and SetRowHeight accept, in pixels; it keeps
// the divisions by rowHeight_ and columnWidth_ in painting and hit testing away from zero.
constexpr int kMinimumSize = 8;

// Limits value to [low, high]; with low above high it returns low.
int Clamp(int value, int low, int high) {
    return std::max(low, std::min(high, value));
}

} // namespace

// Percent rounds to the nearest whole percent of 255: level 128 gives 128 × 100 / 255 ≈ 50.2,
// shown as "50%". Hex pads to two upper-case digits, so 10 gives "0A". Decimal leaves the switch
// and takes the plain number below it.
QString LevelGrid::LevelText(std::uint8_t level, Format format) {
    switch (format) {
    case Format::Percent:
        return QString::number(static_cast<int>(std::lround(level * 100.0 / 255.0))) +
               QLatin1Char('%');
    case Format::Hex:
        return QStringLiteral("%1").arg(level, 2, 16, QLatin1Char('0')).toUpper();
    case Format::Decimal:
        break;
    }
    return QString::number(level);
}

// PrepareTexts fills the texts the first paint draws, UpdateScrollBars sizes the ranges from the
// default width and height, and Install registers the factory that gives this grid its
// LevelGridAccessible.
LevelGrid::LevelGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Cells paint their whole rectangle: nothing behind them needs painting first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        bar->setAutoFillBackground(true);
    PrepareTexts();
    UpdateScrollBars();
    LevelGridAccessible::Install();
}

// Rows and columns count from 1 here, row 0 and column 0 being the headings: (2, 3) is 16 × 1 + 3
// = 19. Anything outside 1 … 32 by 1 … 16 gives 0, which callers treat as no channel.
int LevelGrid::ChannelAt(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns)
        return 0;
    return kColumns * (row - 1) + column;
}

QString LevelGrid::CellText(int row, int column) const {
    if (row < 0 || row > kRows || column < 0 || column > kColumns || (row == 0 && column == 0))
        return {};
    if (row == 0)
        return QString::number(column);
    // A row heading shows its row's first channel, 16 × r − 15: row 2 shows 17, row 32 shows 497.
    if (column == 0)
        return QString::number(kColumns * row - (kColumns - 1));
    return LevelText(levels_[static_cast<std::size_t>(ChannelAt(row, column) - 1)], format_);
}

// Channels outside 1 … 512 read 0 rather than touching the array.
std::uint8_t LevelGrid::Level(int channel) const {
    if (channel < 1 || channel > kChannels)
        return 0;
    return levels_[static_cast<std::size_t>(channel - 1)];
}

int LevelGrid::SetLevels(std::span<const std::uint8_t> levels) {
    int changed = 0;
    // The changed cells of each row as runs of neighbours, asked for in one update: an update
    // per cell merges each into the window's dirty region, up to 512 times a frame.
    std::vector<QRect> runs;
    const QRect area = LevelArea();
    for (int row = 0; row < kRows; ++row) {
        int runStart = -1;
        // The extra pass at column 16 counts as unchanged, so a run that reaches the row's end is
        // closed too. Example: if only channels 3 and 4 change in row 1, the run opens at column
        // index 2 and closes at index 4, giving the rectangle from cell (1, 3) to cell (1, 4).
        for (int column = 0; column <= kColumns; ++column) {
            bool moved = false;
            if (column < kColumns) {
                const auto index = static_cast<std::size_t>(row * kColumns + column);
                // Entries past the span read 0; entries beyond the 512th are never read.
                const std::uint8_t level = index < levels.size() ? levels[index] : 0;
                moved = levels_[index] != level;
                if (moved) {
                    levels_[index] = level;
                    ++changed;
                    const int channel = static_cast<int>(index) + 1;
                    // Screen readers hear of a change to the current channel's level as it
                    // happens, whether or not its cell is in view.
                    if (channel == current_)
                        ReportCurrentLevel();
                }
            }
            if (moved && runStart < 0)
                runStart = column;
            if (!moved && runStart >= 0) {
                // Clipped to the level area, so parts under the headings or outside the viewport
                // are not asked for; a run scrolled wholly out of view is dropped.
                const QRect run = QRect(CellRect(row + 1, runStart + 1).topLeft(),
                                        CellRect(row + 1, column).bottomRight()) &
                                  area;
                if (!run.isEmpty())
                    runs.push_back(run);
                runStart = -1;
            }
        }
    }
    if (!runs.empty()) {
        QRegion dirty;
        // The region is built from all runs in one call and handed to a single update.
        dirty.setRects(runs.data(), static_cast<int>(runs.size()));
        viewport()->update(dirty);
    }
    return changed;
}

// New texts for all 256 levels and the headings; the cell image is then redrawn on the next paint.
void LevelGrid::SetFormat(Format format) {
    if (format == format_)
        return;
    format_ = format;
    PrepareTexts();
    MarkCellsStale();
}

// Takes 0 … 16, the heading column included; any other column gives 0.
int LevelGrid::columnWidth(int column) const {
    return column >= 0 && column <= kColumns ? columnWidth_ : 0;
}

// Widths below 8 become 8; an unchanged width returns early, so the cell image is not redrawn for
// nothing.
void LevelGrid::SetColumnWidth(int width) {
    width = std::max(kMinimumSize, width);
    if (width == columnWidth_)
        return;
    columnWidth_ = width;
    UpdateScrollBars();
    MarkCellsStale();
}

void LevelGrid::SetRowHeight(int height) {
    height = std::max(kMinimumSize, height);
    if (height == rowHeight_)
        return;
    rowHeight_ = height;
    UpdateScrollBars();
    MarkCellsStale();
}

// Column 0, the row headings, stays at x 0. Column c sits at c widths minus the horizontal scroll,
// so with width 35 and scroll 70, column 3 starts at 35, right beside the headings.
int LevelGrid::columnViewportPosition(int column) const {
    if (column <= 0)
        return 0;
    return columnWidth_ * column - horizontalScrollBar()->value();
}

int LevelGrid::rowViewportPosition(int row) const {
    if (row <= 0)
        return 0;
    return rowHeight_ * row - verticalScrollBar()->value();
}

// A cell's viewport rectangle in logical pixels; a level cell's may lie under the headings or
// outside the viewport, which callers clip against LevelArea.
QRect LevelGrid::CellRect(int row, int column) const {
    return {columnViewportPosition(column), rowViewportPosition(row), columnWidth_, rowHeight_};
}

QRect LevelGrid::LevelArea() const {
    return QRect(QPoint(columnWidth_, rowHeight_), viewport()->rect().bottomRight());
}

// Moves each scroll bar by just the amount the cell sticks out past the level area, checking top
// before bottom and left before right, so a cell already in view leaves both bars alone.
void LevelGrid::ScrollToChannel(int channel) {
    channel = Clamp(channel, 1, kChannels);
    const int row = (channel - 1) / kColumns + 1, column = (channel - 1) % kColumns + 1;
    const QRect area = LevelArea();
    const QRect cell = CellRect(row, column);
    QScrollBar* rows = verticalScrollBar();
    if (cell.top() < area.top())
        rows->setValue(rows->value() - (area.top() - cell.top()));
    else if (cell.bottom() > area.bottom())
        rows->setValue(rows->value() + (cell.bottom() - area.bottom()));
    QScrollBar* columns = horizontalScrollBar();
    if (cell.left() < area.left())
        columns->setValue(columns->value() - (area.left() - cell.left()));
    else if (cell.right() > area.right())
        columns->setValue(columns->value() + (cell.right() - area.right()));
}

// Clamps first, so 600 becomes 512; setting the current channel again does nothing and emits
// nothing. Both the old and the new cell are repainted, since only the current one is drawn
// highlighted.
void LevelGrid::SetCurrentChannel(int channel) {
    channel = Clamp(channel, 1, kChannels);
    if (channel == current_)
        return;
    const int before = current_;
    current_ = channel;
    RepaintChannel(before);
    RepaintChannel(current_);
    ScrollToChannel(current_);
    if (QAccessible::isActive())
        ReportGridFocus(this, current_);
    emit currentChannelChanged(current_);
}

// Returns what was gathered since the last call and starts the counts afresh.
LevelGrid::Painted LevelGrid::TakePainted() {
    return std::exchange(painted_, Painted{});
}

// Expects a channel in 1 … 512. Only the visible part of its cell is asked for, so a cell scrolled
// under the headings or out of view asks for nothing.
void LevelGrid::RepaintChannel(int channel) {
    const int row = (channel - 1) / kColumns + 1, column = (channel - 1) % kColumns + 1;
    const QRect cell = CellRect(row, column) & LevelArea();
    if (!cell.isEmpty())
        viewport()->update(cell);
}

// Does nothing unless an accessibility client is active, so frames cost no events when none
// listens.
void LevelGrid::ReportCurrentLevel() const {
    if (QAccessible::isActive())
        ReportGridLevelChange(const_cast<LevelGrid*>(this), current_);
}

// Lays out every text once for the widget's font, so painting only places prepared text: 256 level
// texts in the current format, then the 16 column headings and the 32 row headings, in that order
// in headingTexts_.
void LevelGrid::PrepareTexts() {
    const QFont font = this->font();
    const auto prepare = [&font](QStaticText& text, const QString& content) {
        text.setText(content);
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        text.prepare(QTransform(), font);
    };
    for (int level = 0; level < 256; ++level)
        prepare(levelTexts_[static_cast<std::size_t>(level)],
                LevelText(static_cast<std::uint8_t>(level), format_));
    for (int c = 1; c <= kColumns; ++c)
        prepare(headingTexts_[static_cast<std::size_t>(c - 1)], CellText(0, c));
    for (int r = 1; r <= kRows; ++r)
        prepare(headingTexts_[static_cast<std::size_t>(kColumns + r - 1)], CellText(r, 0));
}

void LevelGrid::MarkCellsStale() {
    cellsStale_ = true;
    viewport()->update();
}

// Draws the 256 level cells into one image of 16 by 16 cells, the cell for level L at column L %
// 16 and row L / 16: level 37 sits at column 5, row 2. The image is sized in device pixels, each
// cell rounded up, so at a scale of 1.5 a 35 by 18 cell becomes 53 by 27. The painter draws in
// logical pixels through the image's device pixel ratio.
void LevelGrid::RenderCells() {
    cellsStale_ = false;
    scale_ = viewport()->devicePixelRatioF();
    cellWidth_ = static_cast<int>(std::ceil(columnWidth_ * scale_));
    cellHeight_ = static_cast<int>(std::ceil(rowHeight_ * scale_));
    // Without an alpha channel a cell goes onto the window's backing store as a plain copy.
    levelCells_ = QImage(cellWidth_ * 16, cellHeight_ * 16, QImage::Format_RGB32);
    levelCells_.setDevicePixelRatio(scale_);
    QPainter painter(&levelCells_);
    for (int level = 0; level < 256; ++level)
        PaintCell(
            painter,
            QRect((level % 16) * columnWidth_, (level / 16) * rowHeight_, columnWidth_, rowHeight_),
            levelTexts_[static_cast<std::size_t>(level)], false, false);
}

// The ranges let the last row and column end at the viewport's edge: with rows 18 high and a
// viewport 300 high, 282 pixels show levels, so the vertical range is 32 × 18 − 282 = 294, and at
// 294 row 32 ends at 282 + 18 = 300. The page step is a screenful of levels, never less than one
// row.
void LevelGrid::UpdateScrollBars() {
    const QSize inner = viewport()->size();
    const int rowsShown = std::max(0, inner.height() - rowHeight_);
    const int columnsShown = std::max(0, inner.width() - columnWidth_);
    QScrollBar* rows = verticalScrollBar();
    rows->setRange(0, std::max(0, kRows * rowHeight_ - rowsShown));
    rows->setPageStep(std::max(rowHeight_, rowsShown));
    rows->setSingleStep(rowHeight_);
    QScrollBar* columns = horizontalScrollBar();
    columns->setRange(0, std::max(0, kColumns * columnWidth_ - columnsShown));
    columns->setPageStep(std::max(columnWidth_, columnsShown));
    columns->setSingleStep(columnWidth_);
}

// None, and any value outside the enum, gives a default, invalid QColor.
QColor LevelGrid::MarkColour(Mark mark) {
    switch (mark) {
    case Mark::Up:
        return QColor(0x5c, 0xc8, 0x5c);
    case Mark::Down:
        return QColor(0xf0, 0x6a, 0x5f);
    case Mark::Back:
        return QColor(0xf2, 0xc0, 0x37);
    case Mark::Differs:
        return QColor(0x6c, 0xa0, 0xf5);
    case Mark::None:
        break;
    }
    return {};
}

// Channels out of range and unchanged marks are ignored, so ClearMarks repaints only the cells
// that had a mark.
void LevelGrid::SetMark(int channel, Mark mark) {
    if (channel < 1 || channel > kChannels)
        return;
    Mark& now = marks_[static_cast<std::size_t>(channel - 1)];
    if (now == mark)
        return;
    now = mark;
    RepaintChannel(channel);
}

LevelGrid::Mark LevelGrid::MarkOf(int channel) const {
    if (channel < 1 || channel > kChannels)
        return Mark::None;
    return marks_[static_cast<std::size_t>(channel - 1)];
}

void LevelGrid::ClearMarks() {
    for (int channel = 1; channel <= kChannels; ++channel)
        SetMark(channel, Mark::None);
}

// Picks the palette group from the widget's enabled and active state, then the fill and ink from
// whether the cell is a heading or the current one. It draws the cells of the cached image, with
// heading and current false and no mark, and it draws headings, the current cell and marked cells
// straight onto the viewport.
void LevelGrid::PaintCell(QPainter& painter, const QRect& rect, const QStaticText& text,
                          bool heading, bool current, Mark mark) const {
    const QPalette& colours = palette();
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    QPalette::ColorRole fill = heading ? QPalette::Button : QPalette::Base;
    QPalette::ColorRole ink = heading ? QPalette::ButtonText : QPalette::Text;
    if (current) {
        fill = QPalette::Highlight;
        ink = QPalette::HighlightedText;
    }
    if (mark != Mark::None) {
        // A fixed light colour under dark ink, readable on any palette; the keyboard mark
        // frames it.
        painter.fillRect(rect, MarkColour(mark));
        ink = QPalette::NoRole;
        if (current)
            painter.fillRect(rect.adjusted(0, 0, 0, -rect.height() + 3),
                             colours.brush(group, QPalette::Highlight));
    } else {
        painter.fillRect(rect, colours.brush(group, fill));
    }
    // The grid lines: each cell draws its right and bottom edge.
    painter.setPen(colours.color(group, QPalette::Mid));
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.setPen(ink == QPalette::NoRole ? QColor(Qt::black) : colours.color(group, ink));
    const QSizeF size = text.size();
    // The text is centred and floored to a whole pixel.
    const QPointF at(rect.x() + std::floor((rect.width() - size.width()) / 2),
                     rect.y() + std::floor((rect.height() - size.height()) / 2));
    painter.drawStaticText(at, text);
}

void LevelGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRegion region = event->region();
    ++painted_.passes;
    // Only the rows and columns the region touches are looked at.
    const auto firstRow = [this](int y) {
        return Clamp((y + verticalScrollBar()->value()) / rowHeight_, 1, kRows);
    };
    const auto firstColumn = [this](int x) {
        return Clamp((x + horizontalScrollBar()->value()) / columnWidth_, 1, kColumns);
    };
    // The image is also redrawn when the viewport's device pixel ratio has changed since it was
    // drawn.
    if (cellsStale_ || scale_ != viewport()->devicePixelRatioF())
        RenderCells();
    // Past the last row and column: the viewport's background.
    const QRect grid(0, 0, columnViewportPosition(kColumns) + columnWidth_,
                     rowViewportPosition(kRows) + rowHeight_);
    // The grid ends where row 32 and column 16 end after scrolling. Whatever part of the region
    // lies beyond it gets the window colour, since the viewport is opaque and fills no background
    // of its own.
    for (const QRect& rect : region - grid)
        painter.fillRect(rect, palette().brush(QPalette::Window));
    const QRect area = LevelArea();
    const QRegion levels = region & area & grid;
    if (!levels.isEmpty()) {
        // Each cell is its level's drawn cell, copied; marked ones and the one under the
        // keyboard mark are drawn.
        painter.setClipRect(area);
        // Only the rows and columns within the bounding box of the dirty region are visited, and
        // within it only the cells the region touches.
        const QRect bounds = levels.boundingRect();
        const int rowEnd = firstRow(bounds.bottom()), columnEnd = firstColumn(bounds.right());
        for (int r = firstRow(bounds.top()); r <= rowEnd; ++r)
            for (int c = firstColumn(bounds.left()); c <= columnEnd; ++c) {
                const QRect cell = CellRect(r, c);
                if (!levels.intersects(cell))
                    continue;
                const int channel = ChannelAt(r, c);
                const std::uint8_t level = levels_[static_cast<std::size_t>(channel - 1)];
                const Mark mark = marks_[static_cast<std::size_t>(channel - 1)];
                // The current cell and marked cells look different from the cached cells, so they
                // are drawn. Every other cell is a copy of its level's cell, with the source
                // rectangle given in the image's device pixels.
                if (channel == current_ || mark != Mark::None)
                    PaintCell(painter, cell, levelTexts_[level], false, channel == current_, mark);
                else
                    painter.drawImage(cell.topLeft(), levelCells_,
                                      QRect((level % 16) * cellWidth_, (level / 16) * cellHeight_,
                                            cellWidth_, cellHeight_));
                // Each level cell drawn is recorded, whether copied or drawn.
                painted_.cells.set(static_cast<std::size_t>(channel - 1));
            }
        painter.setClipping(false);
    }
    // The headings lie over the cells scrolled under them.
    const QRect top(0, 0, viewport()->width(), rowHeight_);
    const QRect left(0, 0, columnWidth_, viewport()->height());
    // Both heading strips are drawn whole whenever the region touches either. Each strip is
    // clipped so that nothing lands on the corner, and the corner comes last with an empty text.
    if (region.intersects(top) || region.intersects(left)) {
        painted_.headings = true;
        painter.setClipRect(QRect(columnWidth_, 0, viewport()->width(), rowHeight_));
        for (int c = 1; c <= kColumns; ++c)
            PaintCell(painter, CellRect(0, c), headingTexts_[static_cast<std::size_t>(c - 1)], true,
                      false);
        painter.setClipRect(QRect(0, rowHeight_, columnWidth_, viewport()->height()));
        for (int r = 1; r <= kRows; ++r)
            PaintCell(painter, CellRect(r, 0),
                      headingTexts_[static_cast<std::size_t>(kColumns + r - 1)], true, false);
        painter.setClipping(false);
        static const QStaticText corner;
        PaintCell(painter, CellRect(0, 0), corner, true, false);
    }
}

// The visible span changes, so the scroll ranges are computed again.
void LevelGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The headings stay while the cells move, so the whole viewport is repainted rather than shifted;
// paintEvent reads the new scroll values.
void LevelGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

// A font or style change lays the texts out again; palette, enabled and activation changes only
// repaint.
void LevelGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        PrepareTexts();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange ||
               event->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

void LevelGrid::keyPressEvent(QKeyEvent* event) {
    // Page Up and Page Down move by as many whole rows as the level area shows, at least one. Home
    // and End go to the row's first or last channel, or with Control to channel 1 or 512. Any
    // other key goes to the scroll area.
    const int rowsInView = std::max(1, LevelArea().height() / rowHeight_);
    const int column = (current_ - 1) % kColumns + 1;
    int next = current_;
    switch (event->key()) {
    case Qt::Key_Left:
        next = current_ - 1;
        break;
    case Qt::Key_Right:
        next = current_ + 1;
        break;
    case Qt::Key_Up:
        next = current_ - kColumns;
        break;
    case Qt::Key_Down:
        next = current_ + kColumns;
        break;
    case Qt::Key_PageUp:
        next = current_ - rowsInView * kColumns;
        break;
    case Qt::Key_PageDown:
        next = current_ + rowsInView * kColumns;
        break;
    case Qt::Key_Home:
        next = event->modifiers() & Qt::ControlModifier ? 1 : current_ - column + 1;
        break;
    case Qt::Key_End:
        next = event->modifiers() & Qt::ControlModifier ? kChannels : current_ - column + kColumns;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Up and down stay in the column at the grid's ends.
    while (next < 1)
        next += kColumns;
    while (next > kChannels)
        next -= kColumns;
    SetCurrentChannel(next);
    event->accept();
}

// Only a left click inside the level area picks a channel, its row and column taken from the
// scrolled position. A click past row 32 or column 16 gives channel 0 and changes nothing.
void LevelGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !LevelArea().contains(at)) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int row = (at.y() + verticalScrollBar()->value()) / rowHeight_;
    const int column = (at.x() + horizontalScrollBar()->value()) / columnWidth_;
    if (const int channel = ChannelAt(row, column))
        SetCurrentChannel(channel);
}

// Repaints the current cell and tells screen readers which cell has focus.
void LevelGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RepaintChannel(current_);
    if (QAccessible::isActive())
        ReportGridFocus(this, current_);
}

void LevelGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    RepaintChannel(current_);
}
