// The log box keeps the last 100,000 lines and says once how many older ones it dropped;
// the log file keeps every line, rotated by size, in the user's state folder.

#include "app/MessageLog.h"
#include "app/LogFile.h"
#include "common/TestWindow.h"
#include "ui/LogView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the whole file as UTF-8 and drops empty pieces, so the trailing newline adds no line. A
// file that cannot be opened gives an empty list, so the rotation test can gather every file
// without checking which exist.
QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// An absolute XDG_STATE_HOME gets "novagate" appended. An empty or relative one falls back to
// ~/.local/state/novagate. The saved value is put back at the end.
TEST(LogFile, FolderFollowsXdgStateHomeWhenItIsAbsolute) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const QString home = QDir::homePath();
    const struct {
        const char* value;
        QString folder;
    } cases[] = {
        {"/srv/state", QStringLiteral("/srv/state/novagate")},
        {"", home + QStringLiteral("/.local/state/novagate")},
        {"relative/state", home + QStringLiteral("/.local/state/novagate")},
    };
    for (const auto& c : cases) {
        qputenv("XDG_STATE_HOME", c.value);
        EXPECT_EQ(LogFile::DefaultFolder(), c.folder) << c.value;
    }
    qputenv("XDG_STATE_HOME", saved);
}

TEST(LogFile, RotatesBySizeAndKeepsFiveFiles) {
    QTemporaryDir dir;
    // The folder does not exist yet, so Open must create the whole path.
    const QString folder = dir.filePath(QStringLiteral("made/on/open"));
    LogFile log(folder, 100);
    ASSERT_TRUE(log.Open(nullptr));
    for (int i = 0; i < 100; ++i)
        log.Append(QStringLiteral("line %1 多").arg(i, 3, 10, QLatin1Char('0'))); // 13 bytes
    log.Flush();

    const QString path = log.Path();
    EXPECT_EQ(path, folder + QStringLiteral("/novagate.log"));
    QStringList kept;
    // Walks from the highest suffix down to the current file (n == 0, no suffix), so `kept` ends
    // up oldest first.
    for (int n = LogFile::kFilesKept - 1; n >= 0; --n) {
        const QString file = n == 0 ? path : path + QLatin1Char('.') + QString::number(n);
        EXPECT_LE(QFile(file).size(), 100) << file.toStdString();
        kept += FileLines(file);
    }
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".5")));
    // The newest lines, in order, with nothing missing between them.
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last(), QStringLiteral("line 099 多"));
    // Characters 5..7 are the three-digit counter after "line ".
    const int first = kept.first().mid(5, 3).toInt();
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].mid(5, 3).toInt(), first + i);
    // 13 bytes a line: 7 lines a file; 100 lines leave 2 in the current file and 4 full ones.
    EXPECT_EQ(kept.size(), 4 * 7 + 2);
}

// The box holds kScreenLines text rows plus one notice row on top. With kScreenLines + 1001 lines
// appended, 1001 are dropped, so row 1 starts at "1001".
TEST(MessageLog, BoxKeepsTheLastLinesWithOneNoticeAndTheFileKeepsAll) {
    QTemporaryDir dir;
    LogView box(MessageLog::kScreenLines);
    auto file = std::make_unique<LogFile>(dir.path());
    ASSERT_TRUE(file->Open(nullptr));
    MessageLog log(&box, std::move(file), nullptr);

    constexpr int kMore = 1000;
    const int total = MessageLog::kScreenLines + kMore + 1;
    for (int i = 0; i < total; ++i)
        log.Append(QString::number(i));
    const QString path = log.File()->Path();
    EXPECT_EQ(box.blockCount(), MessageLog::kScreenLines + 1);
    EXPECT_EQ(box.Row(0), MessageLog::DroppedNotice(1001, path));
    EXPECT_EQ(box.Row(1), QStringLiteral("1001"));
    EXPECT_EQ(box.LastRow(), QString::number(total - 1));

    // Trimmed again: the one notice counts on.
    for (int i = 0; i < kMore; ++i)
        log.AppendBatched(QString::number(total + i));
    // Batched lines reach the box only on Flush. After 1000 more, the same single notice reads
    // 2001.
    log.Flush();
    EXPECT_EQ(box.blockCount(), MessageLog::kScreenLines + 1);
    EXPECT_EQ(box.Row(0), MessageLog::DroppedNotice(2001, path));
    EXPECT_EQ(box.Row(1), QStringLiteral("2001"));

    // A cleared box counts again from its clear.
    box.clear();
    // After the clear, kScreenLines + 5 lines overflow the box by exactly 5, so the notice starts
    // again at 5 rather than adding to 2001.
    for (int i = 0; i < MessageLog::kScreenLines + 5; ++i)
        log.AppendBatched(QString::number(i));
    log.Flush();
    EXPECT_EQ(box.Row(0), MessageLog::DroppedNotice(5, path));
    EXPECT_EQ(box.Row(1), QStringLiteral("5"));

    // Clearing the box never touches the file, so it holds all three rounds. The first two rounds
    // run 0..total+kMore-1 without a gap.
    const QStringList lines = FileLines(path);
    ASSERT_EQ(lines.size(), total + kMore + MessageLog::kScreenLines + 5);
    EXPECT_EQ(lines.first(), QStringLiteral("0"));
    EXPECT_EQ(lines[total + kMore - 1], QString::number(total + kMore - 1));
}

// Without a file, batched lines stay hidden until something flushes them. An immediate Append
// first shows what was pending, then "d" arrives by the batch timer within two seconds.
TEST(MessageLog, BatchedLinesComeInOneGoAndKeepTheirPlace) {
    LogView box(MessageLog::kScreenLines);
    MessageLog log(&box, nullptr, nullptr);
    log.AppendBatched(QStringLiteral("a"));
    log.AppendBatched(QStringLiteral("b"));
    EXPECT_EQ(box.toPlainText(), QString());
    log.Append(QStringLiteral("c")); // shown at once, after what was collected before it
    log.AppendBatched(QStringLiteral("d"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("a\nb\nc"));
    QTRY_COMPARE_WITH_TIMEOUT(box.toPlainText(), QStringLiteral("a\nb\nc\nd"), 2000);
}

// While the tick runs it flushes; once it stops, what it left behind comes by the timer.
TEST(MessageLog, BatchedLinesWaitForTheTickWhileItRunsAndNotAfterItStopped) {
    // While tick flushing is on, the timer shows nothing even after three batch intervals. Only
    // FlushFromTick does. Turning it off lets the timer deliver the pending "b".
    LogView box(MessageLog::kScreenLines);
    MessageLog log(&box, nullptr, nullptr);
    log.SetTickFlushes(true);
    log.AppendBatched(QStringLiteral("a"));
    QTest::qWait(MessageLog::kBatchMs * 3);
    EXPECT_EQ(box.toPlainText(), QString());
    log.FlushFromTick();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("a"));
    log.AppendBatched(QStringLiteral("b"));
    log.SetTickFlushes(false);
    QTRY_COMPARE_WITH_TIMEOUT(box.toPlainText(), QStringLiteral("a\nb"), 2000);
}

// The log file lands in the "log" folder under the test window's options folder. FlushScreen is
// called before the file is read.
TEST(MessageLog, TheWindowWritesItsLogFileIntoTheFolderOfItsOptions) {
    TestWindow w;
    w->Log(QStringLiteral("a line for the file"));
    w->FlushScreen();
    const QString path = w.dir.filePath(QStringLiteral("log/novagate.log"));
    EXPECT_EQ(w->messageLog().File()->Path(), path);
    EXPECT_TRUE(FileLines(path).contains(QStringLiteral("a line for the file")));
}

} // namespace
