// The tick keeps its schedule on the steady clock: ticks missed while the program stalled
// are run late, so the scene player and the DMX refresh keep their wall-clock pace.

#include "DmxFixture.h"

#include "app/TickSchedule.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>

namespace {

using dmxtest::DmxFixture;
using namespace std::chrono_literals;

class TickCatchUp : public DmxFixture {
protected:
    void SetUp() override {
        MakeForm([this] { return now; });

        // Two scenes with a long fade, playing on the DMX page.
        for (std::uint8_t level : {0, 255}) {
            page().DmxOutputFrame.fill(level);
            const QSignalBlocker quiet(form->ComboBox_Fade);
            form->ComboBox_Fade->setEditText(QStringLiteral("60000"));
            form->SpeedButton_Add->click();
        }
        form->SpeedButton18->click();
        StartOutput();
        ASSERT_TRUE(form->CreateTimer());
    }
    // The event loop was stalled for `stall`; then the tick timer gets its turn.
    void StallThenRun(TickSchedule::Clock::duration stall) {
        now += stall;
        form->TickTimerFired();
    }
    // The ArtDmx sent since the last call: waits for `expected` (a loaded machine may be slow
    // to deliver them), then a little longer for any more than that.
    int SentCount(int expected) {
        int n = 0;
        const auto take = [&] {
            while (receiver.hasPendingDatagrams()) {
                receiver.readDatagram(nullptr, 0);
                ++n;
            }
            return n >= expected;
        };
        static_cast<void>(QTest::qWaitFor(take, 5000)); // the count below says what came
        QTest::qWait(50);
        take();
        return n;
    }
    int StallLines() { return static_cast<int>(NewLog().filter(QStringLiteral("stalled")).size()); }

    TickSchedule::Clock::time_point now{1h};
};

TEST_F(TickCatchUp, MissedTicksRunLateWithTheirSceneStepsAndArtDmx) {
    StallThenRun(200ms);
    EXPECT_EQ(page().scenes.Player.FadeTicks, 5u);
    EXPECT_EQ(SentCount(5), 5);

    StallThenRun(39ms); // not due yet
    EXPECT_EQ(page().scenes.Player.FadeTicks, 5u);
    StallThenRun(1ms);
    EXPECT_EQ(page().scenes.Player.FadeTicks, 6u);
    EXPECT_EQ(SentCount(1), 1);
    EXPECT_EQ(StallLines(), 0); // catching up 200 ms is not worth a line
}

TEST_F(TickCatchUp, MoreThanASecondCaughtUpIsLoggedOnce) {
    StallThenRun(1080ms); // 27 ticks: 26 of them late
    EXPECT_EQ(page().scenes.Player.FadeTicks, 27u);
    EXPECT_EQ(StallLines(), 1);
    for (int i = 0; i < 5; ++i)
        StallThenRun(40ms);
    EXPECT_EQ(page().scenes.Player.FadeTicks, 32u);
    EXPECT_EQ(StallLines(), 1);
    EXPECT_EQ(SentCount(32), 32);
}

TEST(TickSchedule, AStallLongerThanTheCatchUpLimitSkipsTheOldestTicks) {
    const TickSchedule::Clock::time_point start{1h};
    const struct {
        std::chrono::milliseconds stall;
        std::int64_t run, skipped;
    } cases[] = {
        {0ms, 0, 0},   {39ms, 0, 0},      {40ms, 1, 0},         {79ms, 1, 0},
        {200ms, 5, 0}, {10000ms, 250, 0}, {60000ms, 250, 1250},
    };
    for (const auto& c : cases) {
        TickSchedule schedule;
        schedule.Start(start);
        const TickSchedule::Due due = schedule.Take(start + c.stall);
        EXPECT_EQ(due.run, c.run) << c.stall.count();
        EXPECT_EQ(due.skipped, c.skipped) << c.stall.count();
        // The next tick is due one period after the last one run: no drift.
        EXPECT_GT(schedule.Next(), start + c.stall);
        EXPECT_LE(schedule.Next(), start + c.stall + TickSchedule::kPeriod);
    }
}

} // namespace
