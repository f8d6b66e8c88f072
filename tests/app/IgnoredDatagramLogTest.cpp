#include "app/IgnoredDatagramLog.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace std::chrono_literals;

// A flood of one cause gives one line at once and then at most one summing line per interval;
// a new cause is always said at once.
TEST(IgnoredDatagramLog, EachCauseIsSaidOnceThenSummedPerInterval) {
    QStringList lines;
    std::chrono::steady_clock::time_point now{};
    IgnoredDatagramLog log([&](const QString& l) { lines << l; }, 10s, [&] { return now; });

    for (int i = 0; i < 1000; ++i)
        log.Ignore(QStringLiteral("127.0.0.9"), QStringLiteral("ArtDmx ProtVer 13"));
    log.Ignore(QStringLiteral("127.0.0.9"), QStringLiteral("ArtTodData cut short"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Ignored datagram from 127.0.0.9: ArtDmx ProtVer 13");
    EXPECT_EQ(lines[1], "Ignored datagram from 127.0.0.9: ArtTodData cut short");

    now += 11s;
    log.Ignore(QStringLiteral("127.0.0.8"), QStringLiteral("ArtDmx ProtVer 13"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], "Ignored datagram from 127.0.0.8: ArtDmx ProtVer 13 (and 999 more of "
                        "this kind since the last line)");
}
