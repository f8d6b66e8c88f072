// The log's text read by row and position from the kept lines, without joining them: every
// row start, the row at every position and every piece of the text are those of the rows
// joined with '\n', with and without the notice row, and after lines were dropped or cleared.

#include "ui/LogText.h"
#include "ui/LogLines.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct TextCase {
    const char* name;
    int capacity;
    std::vector<const char*> appended;
    const char* notice;
    QStringList rows; // what the box shows
};

class LogTextTest : public ::testing::Test {
protected:
    // Every question LogText answers, against the rows joined the plain way.
    static void ExpectReadsAsJoined(const LogLines& lines, const QString& notice,
                                    const QStringList& rows) {
        const LogText text(lines, notice);
        const QString joined = rows.join(QLatin1Char('\n'));
        ASSERT_EQ(text.RowCount(), rows.size());
        EXPECT_EQ(text.Length(), joined.size());
        int start = 0;
        for (int row = 0; row < rows.size(); ++row) {
            EXPECT_EQ(text.Row(row), rows[row]) << row;
            EXPECT_EQ(text.RowStart(row), start) << row;
            // The row holds its characters and the '\n' after them.
            for (int p = start; p <= start + rows[row].size(); ++p)
                EXPECT_EQ(text.RowAt(p), row) << "position " << p;
            start += rows[row].size() + 1;
        }
        EXPECT_EQ(text.RowStart(rows.size()), rows.isEmpty() ? 0 : joined.size() + 1);
        EXPECT_EQ(text.Row(rows.size()), QString());
        EXPECT_EQ(text.Row(-1), QString());
        EXPECT_EQ(text.RowAt(-5), 0);
        EXPECT_EQ(text.RowAt(joined.size() + 5), std::max(0, int(rows.size()) - 1));
        for (int from = -1; from <= joined.size() + 1; ++from)
            for (int to = from; to <= joined.size() + 1; ++to)
                EXPECT_EQ(text.Mid(from, to),
                          joined.mid(std::max(0, from), std::max(0, to - std::max(0, from))))
                    << from << ".." << to;
    }
};

TEST_F(LogTextTest, ReadsAsTheRowsJoined) {
    const TextCase cases[] = {
        {"empty", 3, {}, "", {}},
        {"one empty line", 3, {""}, "", {""}},
        {"lines, one empty", 4, {"ab", "", "c"}, "", {"ab", "", "c"}},
        {"past the capacity",
         3,
         {"one", "two", "three", "four", "five"},
         "",
         {"three", "four", "five"}},
        {"notice row", 2, {"a", "bb", "", "ccc"}, "dropped 2", {"dropped 2", "", "ccc"}},
        {"Chinese", 2, {"旧", "消息", "日志x"}, "已删除", {"已删除", "消息", "日志x"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines lines(c.capacity);
        for (const char* line : c.appended)
            lines.Append(QString::fromUtf8(line));
        ExpectReadsAsJoined(lines, QString::fromUtf8(c.notice), c.rows);
    }
}

TEST_F(LogTextTest, PositionsCountFromTheLastClear) {
    LogLines lines(2);
    for (const char* line : {"long first line", "x", "y"})
        lines.Append(QString::fromLatin1(line));
    EXPECT_EQ(lines.Written(), 20);
    EXPECT_EQ(lines.StartOf(0), lines.StartOf(1)) << "a dropped line reads as the first kept";
    EXPECT_EQ(lines.StartOf(9), lines.Written());

    lines.Clear();
    EXPECT_EQ(lines.Written(), 0);
    EXPECT_EQ(lines.StartOf(0), 0);
    EXPECT_EQ(lines.NumberAt(0), lines.EndNumber()) << "no line kept";
    lines.Append(QStringLiteral("z"));
    EXPECT_EQ(lines.NumberAt(100), 0);
    ExpectReadsAsJoined(lines, QString(), {QStringLiteral("z")});
}

} // namespace
