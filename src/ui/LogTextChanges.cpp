#include "ui/LogTextChanges.h"

#include "ui/LogText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The notice row's characters and its '\n'.
qint64 NoticePart(const QString& notice) {
    return notice.isEmpty() ? 0 : notice.size() + 1;
}

int Position(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

int LogTextChanges::Told::Length() const {
    return Position(NoticePart(notice) + (endStart - firstStart) - 1);
}

std::vector<TextChange> LogTextChanges::Since(const LogLines& lines, const QString& notice) {
    const Told now{lines.FirstNumber(), lines.EndNumber(), lines.StartOf(lines.FirstNumber()),
                   lines.Written(), notice};
    const Told before = std::exchange(told_, now);
    if (!std::exchange(known_, true))
        return {};

    std::vector<TextChange> changes;
    if (now.first >= before.end) {
        // No line told of is left: all of it is replaced.
        const int length = now.Length();
        if (before.Length() > 0 || length > 0)
            changes.push_back({0, before.Length(), LogText(lines, notice).Mid(0, length)});
        return changes;
    }
    // At the start, the old notice and the dropped lines give way to the new notice.
    if (now.notice != before.notice || now.first != before.first)
        changes.push_back({0,
                           Position(NoticePart(before.notice) + now.firstStart - before.firstStart),
                           notice.isEmpty() ? QString() : notice + QLatin1Char('\n')});
    // At the end, the new lines after the last one told of.
    if (now.end > before.end) {
        QString added;
        for (qint64 n = before.end; n < now.end; ++n)
            added += QLatin1Char('\n') + lines.At(n);
        changes.push_back(
            {Position(NoticePart(notice) + before.endStart - now.firstStart - 1), 0, added});
    }
    return changes;
}

std::vector<TextChange> LogTextChanges::Cleared() {
    const Told before = std::exchange(told_, Told{});
    if (!known_ || before.Length() == 0)
        return {};
    return {{0, before.Length(), QString()}};
}
