#pragma once
// The message log's text as its box gives it (the notice row if there is one, then the kept
// lines, joined with '\n'), read by row and by position without joining the rows: with
// 100,000 lines kept, a screen reader asking for one line or the length costs that line or
// nothing, not the whole text. Positions are those of a text box, in UTF-16 code units.

#include "ui/LogLines.h"

#include <QString>

class LogText {
public:
    // Reads both as they are when asked; both must outlive this.
    LogText(const LogLines& lines, const QString& notice);

    int RowCount() const;
    const QString& Row(int row) const; // empty past the rows
    int Length() const;
    // Where the row begins, for 0 .. RowCount(): RowStart(RowCount()) is Length() + 1, where a
    // row after the last would begin.
    int RowStart(int row) const;
    // The row whose text or ending '\n' holds the position, clamped to the rows; 0 with none.
    int RowAt(int position) const;
    // The text from start to end (clamped), joined from the rows in between only.
    QString Mid(int start, int end) const;

private:
    int NoticeRows() const { return notice_.isEmpty() ? 0 : 1; }
    qint64 LinesFrom() const; // where the first kept line begins

    const LogLines& lines_;
    const QString& notice_;
};
