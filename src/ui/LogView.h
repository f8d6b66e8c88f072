#pragma once
// The message log on screen: a read-only list of text lines, one row each, out of a bounded
// ring (LogLines). Only the rows in view are painted. A plain text box lays out and repaints
// its document for every appended batch; here the text is kept at once, and at most every
// kRefreshMs the rows whose line changed are painted, each only as wide as its old and new
// text: log lines are short, and the area painted is what the display server copies. The view
// follows the newest line unless the user scrolled up; whole lines are selected with the
// mouse (Shift extends) or Ctrl+A, and copied with Ctrl+C or the context menu. A notice row
// above the kept lines can say what was dropped.

#include "ui/LogLines.h"
#include "ui/LogText.h"
#include "ui/LogTextChanges.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QuietScrollBar;
class RepaintPacer;

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Lines may come a few hundred a second; every repaint costs the program and the display
    // server alike. Every other tick of the window (12.5 times a second) keeps a stream of
    // received packets moving on screen as it comes, at half the passes of every tick. The
    // period is not a whole number of the window's 40 ms ticks, so the tick that ends it is
    // never within the ticks' jitter of its end and the pace stays steady.
    static constexpr int kRefreshMs = 60;

    explicit LogView(int capacity, QWidget* parent = nullptr);

    // The text as a plain text box gives it: the rows joined with '\n', and a row count that
    // is at least 1 (an empty box has one empty row). Up to date at once, shown or not yet.
    QString toPlainText() const;
    int blockCount() const;
    int RowCount() const { return (notice_.isEmpty() ? 0 : 1) + lines_.Count(); }
    QString Row(int row) const; // empty past the end
    QString LastRow() const { return Row(RowCount() - 1); }
    // The same text by row and position, for assistive technology; valid while the box is.
    LogText Text() const { return LogText(lines_, notice_); }

    void clear();
    void setPlainText(const QString& text);
    // Each text is one line or several joined with '\n' (or a line or paragraph separator).
    // Past the capacity the oldest lines go.
    void AppendLines(const QStringList& texts);
    void Refresh(); // shows what was appended now rather than at the next refresh

    // Makes the row above the kept lines from the count dropped since the last clear; called
    // whenever that count grows. Without it no notice row is shown.
    void SetNoticeText(std::function<QString(qint64 dropped)> text);

    bool FollowsNewest() const; // scrolled to the end: new lines scroll into view
    int RowHeight() const { return rowHeight_; }
    void selectAll();
    QString SelectedText() const;
    // The selection as rows of the text, first and last; false with none selected.
    bool SelectedRows(int* first, int* last) const;
    void SelectRows(int first, int last); // none for first > last or rows not in the text
    void copy() const;                    // the selected rows to the clipboard
    void SetMenuTexts(const QString& copy, const QString& selectAll);
    QStringList MenuTexts() const { return {copyText_, selectAllText_}; }

signals:
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Lines are named by their number, so a name stays on its line while older lines go; the
    // notice row has a name of its own, before every line.
    static constexpr qint64 kNoticeName = -1;
    // The lines as the scroll bar and the viewport show them, which may be behind the text
    // until the next refresh.
    struct Shown {
        qint64 first = 0, end = 0; // line numbers
        bool notice = false;
        int Rows() const { return (notice ? 1 : 0) + static_cast<int>(end - first); }
    };
    struct View {
        int top = 0; // first row in view
        qint64 topName = 0;
        qint64 endNumber = 0; // one past the newest line shown
        bool following = true;
        bool noticeInView = false;
    };

    View CurrentView() const;
    int RowOf(qint64 name) const; // in what is shown
    qint64 NameOf(int row) const;
    const QString& TextOf(qint64 name) const;
    int VisibleRows() const;
    int RowAt(int y) const;
    void MeasureFont();
    // Ranges of both scroll bars for the rows shown; the view keeps `before`'s place.
    void SetRanges(const View& before);
    void RepaintAfterAppend(const View& before);
    void RepaintAll();
    // Row slots of the viewport from the top (the last one may show in part).
    int Slots() const;
    void MatchSlotsToViewport();
    // Paints the slots from `first` down: each as wide as the text painted there now or
    // before, whichever is wider.
    void RepaintSlotsFrom(int first);
    // The right edge of what painting this row at x puts on screen (the whole width when it
    // is selected).
    int RowRight(int row, int x) const;
    int TextWidth(qint64 name) const;
    // Where a row's text may put ink: its slot, and a margin above and below for glyphs of
    // fallback fonts that stand taller than the row.
    QRect SlotInk(int slot, int right) const;
    void ScheduleWidthCheck();
    void ReportText(); // to a screen reader, if one is attached

    LogLines lines_;
    QString notice_;
    std::function<QString(qint64)> noticeText_;
    Shown shown_;
    RepaintPacer* pacer_;
    QuietScrollBar* rowsBar_; // the vertical bar, one step a row
    QFont textFont_;
    int rowHeight_ = 1;
    int ascent_ = 0;
    int overflow_ = 0;
    int widest_ = 0; // the widest row painted so far, for the horizontal scroll bar
    bool widthCheckPending_ = false;
    bool quietScroll_ = false; // scroll bar moved by the view itself, not by the user
    int paintedTop_ = 0;       // the row at the top of what the viewport has painted
    // Per slot, the right edge of what is painted there; the whole width when not known.
    std::vector<int> slotRight_;
    // Line widths already measured: measuring costs more than drawing.
    struct MeasuredLine {
        qint64 name = -2;
        int width = 0;
    };
    mutable std::array<MeasuredLine, 256> measured_{};
    // Lines drawn once, by name: while a line moves up the view its row is a copy of these
    // pixels; drawing its text again would place and blend every glyph at each repaint.
    struct DrawnLine {
        qint64 name = -2;
        QImage row;
    };
    mutable std::array<DrawnLine, 128> drawn_{};
    const QImage* Drawn(qint64 name) const; // none for text that needs a full layout
    // Advances of the Latin-1 characters: log lines are mostly these, and text drawn without
    // shaping is as wide as its characters' advances together.
    std::array<qreal, 128> latinAdvance_{};
    bool selecting_ = false;
    qint64 anchor_ = 0, cursor_ = 0; // the selection, as names
    bool hasSelection_ = false;
    QString copyText_, selectAllText_;
    LogTextChanges reported_;
};
