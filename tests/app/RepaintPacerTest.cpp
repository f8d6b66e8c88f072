// The repaint pacer on a stepped clock: data that keeps coming is shown at the first tick at or
// after each period's end, with no stretching however long it goes on; data after a quiet
// period shows at once.

#include "ui/RepaintPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kPeriodMs = 60, kTickMs = 40;

class RepaintPacerTest : public ::testing::Test {
protected:
    // Requests once per tick from `from` to before `to`, as the window's tick makes them.
    void RequestEveryTick(qint64 from, qint64 to) {
        for (now = from; now < to; now += kTickMs)
            pacer.Request();
    }

    qint64 now = 0;
    std::vector<qint64> runs;
    RepaintPacer pacer{kPeriodMs, [this] { runs.push_back(now); }, nullptr, [this] { return now; }};
};

TEST_F(RepaintPacerTest, AStreamIsShownEveryOtherTickForAsLongAsItLasts) {
    RequestEveryTick(0, 4000);
    ASSERT_EQ(runs.size(), 50u) << "12.5 repaints a second";
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i], static_cast<qint64>(i) * 2 * kTickMs);
    EXPECT_TRUE(pacer.Waiting()); // the last request waits for the next run
}

TEST_F(RepaintPacerTest, DataAfterAQuietPeriodShowsAtOnce) {
    pacer.Request();
    for (const qint64 at : {qint64{kPeriodMs}, qint64{500}, qint64{5000}}) {
        now = at;
        pacer.Request();
        EXPECT_EQ(runs.back(), at);
    }
    now = 5020; // within the period: waits
    pacer.Request();
    EXPECT_EQ(runs.back(), 5000);
    EXPECT_TRUE(pacer.Waiting());
}

} // namespace
