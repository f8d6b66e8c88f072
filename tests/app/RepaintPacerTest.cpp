// The repaint pacer on a stepped clock: data that keeps coming is shown at the period, then
// once per stream period; a pause of one period ends the stream and shows the next at once.

#include "ui/RepaintPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kPeriodMs = 250, kStreamPeriodMs = 1000, kTickMs = 40;

class RepaintPacerTest : public ::testing::Test {
protected:
    // Requests once per tick from `from` to before `to`, as the window's tick makes them.
    void RequestEveryTick(qint64 from, qint64 to) {
        for (now = from; now < to; now += kTickMs)
            pacer.Request();
    }

    qint64 now = 0;
    std::vector<qint64> runs;
    RepaintPacer pacer{kPeriodMs, kStreamPeriodMs, [this] { runs.push_back(now); }, nullptr,
                       [this] { return now; }};
};

TEST_F(RepaintPacerTest, AStreamIsShownAtThePeriodThenOncePerStreamPeriod) {
    RequestEveryTick(0, 3000);
    // Ticks every 40 ms: the first request at or after each period's end runs.
    EXPECT_EQ(runs, (std::vector<qint64>{0, 280, 560, 840, 1840, 2840}));
    EXPECT_TRUE(pacer.Streaming());
    EXPECT_TRUE(pacer.Waiting()); // the last requests wait for the next run
}

TEST_F(RepaintPacerTest, APauseOfOnePeriodEndsTheStreamAndTheNextDataShowsAtOnce) {
    const struct {
        qint64 pauseMs; // from the last request of a stream
        qint64 nextRun;
        bool streaming; // after that run
    } cases[] = {
        {200, 2840, true},        // shorter than the period: the stream goes on
        {kPeriodMs, 2090, false}, // one period: at once
        {1500, 3340, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pauseMs);
        RepaintPacer paced{kPeriodMs, kStreamPeriodMs, [this] { runs.push_back(now); }, nullptr,
                           [this] { return now; }};
        runs.clear();
        for (now = 0; now <= 1840; now += kTickMs)
            paced.Request();
        ASSERT_EQ(runs.back(), 1840);
        ASSERT_TRUE(paced.Streaming());
        // Then data again, every tick, until it is shown.
        for (now = 1840 + c.pauseMs; runs.back() == 1840 && now < 4000; now += kTickMs)
            paced.Request();
        EXPECT_EQ(runs.back(), c.nextRun);
        EXPECT_EQ(paced.Streaming(), c.streaming);
    }
}

} // namespace
