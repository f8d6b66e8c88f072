/*
 * Maps the log box's rows and UTF-16 positions onto a LogLines ring and a notice, both read live
 * through references. Positions come from LogLines::StartOf, shifted so the first kept line begins
 * right after the notice and its '\n'. RowAt inverts this through NumberAt, and Mid walks rows
 * from RowAt(start).
 */
#include "ui/LogText.h"

#include <algorithm>
#include <limits>

namespace {

// A text past what a position can name is read as far as positions go.
int Position(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

LogText::LogText(const LogLines& lines, const QString& notice) : lines_(lines), notice_(notice) {}

int LogText::RowCount() const {
    return NoticeRows() + lines_.Count();
}

const QString& LogText::Row(int row) const {
    static const QString none;
    if (row < 0)
        return none;
    if (row < NoticeRows())
        return notice_;
    return lines_.At(lines_.FirstNumber() + (row - NoticeRows()));
}

qint64 LogText::LinesFrom() const {
    return NoticeRows() == 0 ? 0 : notice_.size() + 1;
}

int LogText::Length() const {
    // Example: notice "ab", lines "x" and "yz" give RowStart(3) = 3 + 5 = 8, so Length is 7
    // ("ab\nx\nyz"); the minus one drops the last '\n'.
    return std::max(0, RowStart(RowCount()) - 1);
}

int LogText::RowStart(int row) const {
    if (row <= 0)
        return 0;
    const qint64 number = lines_.FirstNumber() + (row - NoticeRows());
    // Subtracting the first kept line's start removes the dropped lines' characters.
    return Position(LinesFrom() + lines_.StartOf(number) - lines_.StartOf(lines_.FirstNumber()));
}

int LogText::RowAt(int position) const {
    if (position < LinesFrom() || lines_.Count() == 0)
        return 0;
    const qint64 inLines = position - LinesFrom() + lines_.StartOf(lines_.FirstNumber());
    return NoticeRows() + static_cast<int>(lines_.NumberAt(inLines) - lines_.FirstNumber());
}

QString LogText::Mid(int start, int end) const {
    const int length = Length();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    QString text;
    text.reserve(end - start);
    for (int row = RowAt(start); start < end; ++row) {
        // The row's text and its ending '\n', from `start` on.
        const int rowStart = RowStart(row);
        const QString& rowText = Row(row);
        const int from = start - rowStart;
        // upTo stops at the row's text plus its '\n', which is added only when end reaches past
        // the text.
        const int upTo = std::min(end - rowStart, static_cast<int>(rowText.size()) + 1);
        if (from < rowText.size())
            text +=
                QStringView(rowText).sliced(from, std::min<qsizetype>(upTo, rowText.size()) - from);
        if (upTo > rowText.size())
            text += QLatin1Char('\n');
        start = rowStart + upTo;
    }
    return text;
}
