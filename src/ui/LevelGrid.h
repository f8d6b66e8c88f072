#pragma once
// The 512 levels of a universe as a grid of 32 rows by 16 columns under pinned headings: the
// column numbers 1 to 16 along the top and the first channel of each row (1, 17, 33 … 497)
// down the left stay in view however the grid is scrolled.
//
// It paints from the levels themselves: the 256 cells of the chosen format are drawn once, and
// a new frame repaints only the cells whose level changed, each a copy of its level's cell. A
// console sends 44 frames a second; a grid of item widgets pays for every cell's item, style and
// text layout on each of them.
//
// As a table, row 0 and column 0 are the headings, so cell (r, c) with r, c ≥ 1 shows channel
// 16 × (r − 1) + c, as the text grid it replaced numbered them.

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QStaticText>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

class LevelGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRows = 32, kColumns = 16, kChannels = kRows * kColumns;
    enum class Format { Decimal, Percent, Hex };
    // A cell's mark, drawn as its background: how a channel moved since the flicker finder was
    // armed, or that it differs from the universe compared with.
    enum class Mark : std::uint8_t { None, Up, Down, Back, Differs };
    static QColor MarkColour(Mark mark);
    static QString LevelText(std::uint8_t level, Format format);

    explicit LevelGrid(QWidget* parent = nullptr);

    int rowCount() const { return kRows + 1; }
    int columnCount() const { return kColumns + 1; }
    // A heading, a level as shown, or empty for the corner and anything outside.
    QString CellText(int row, int column) const;
    static int ChannelAt(int row, int column); // 1 … 512, or 0 for a heading or outside

    // Shows these levels (channel 1 first; channels past the span read 0). Only the cells
    // whose level changed are repainted. Returns how many changed.
    int SetLevels(std::span<const std::uint8_t> levels);
    std::uint8_t Level(int channel) const; // 1 … 512
    void SetFormat(Format format);
    Format CurrentFormat() const { return format_; }

    void SetMark(int channel, Mark mark); // 1 … 512; repaints the cell when the mark changes
    Mark MarkOf(int channel) const;
    void ClearMarks();
    // What each mark means, for screen readers (up, down, back, differs); a marked cell's
    // accessible description.
    void SetMarkNames(const QStringList& names) { markNames_ = names; }
    QString MarkName(Mark mark) const {
        return mark == Mark::None ? QString() : markNames_.value(static_cast<int>(mark) - 1);
    }

    // Every column as wide, the headings' included.
    int columnWidth(int column) const;
    void SetColumnWidth(int width);
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);
    // Where a row or column is painted in the viewport; the headings' never move.
    int columnViewportPosition(int column) const;
    int rowViewportPosition(int row) const;
    QRect CellRect(int row, int column) const;
    // Scrolls so that the channel's cell shows beside both headings.
    void ScrollToChannel(int channel);

    // The channel marked for the keyboard, 1 … 512 (arrows, Page Up/Down, Home/End, a click).
    int CurrentChannel() const { return current_; }
    void SetCurrentChannel(int channel);

    // What paint passes drew since the last call, for checks and measurements.
    struct Painted {
        long long passes = 0;
        std::bitset<kChannels> cells; // level cells, channel 1 first
        bool headings = false;
    };
    Painted TakePainted();

signals:
    void currentChannelChanged(int channel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PrepareTexts();
    // The 256 level cells, drawn anew when their look changed.
    void RenderCells();
    void MarkCellsStale();
    void UpdateScrollBars();
    void RepaintChannel(int channel);
    QRect LevelArea() const; // the viewport under and right of the headings
    void PaintCell(QPainter& painter, const QRect& rect, const QStaticText& text, bool heading,
                   bool current, Mark mark = Mark::None) const;
    void ReportCurrentLevel() const;

    std::array<std::uint8_t, kChannels> levels_{};
    std::array<Mark, kChannels> marks_{};
    QStringList markNames_;
    Format format_ = Format::Decimal;
    std::array<QStaticText, 256> levelTexts_;
    std::array<QStaticText, kColumns + kRows> headingTexts_; // columns, then rows
    QImage levelCells_;                                      // level L's cell at (L % 16, L / 16)
    bool cellsStale_ = true;
    qreal scale_ = 1;                    // device pixels per pixel of the images
    int cellWidth_ = 0, cellHeight_ = 0; // in device pixels
    int columnWidth_ = 35, rowHeight_ = 18;
    int current_ = 1;
    Painted painted_;
};
