// The DEVICE_INFO and identify sweeps, followed tick by tick.

#include "rdm/RdmSweeps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each send as "I<index>" (GET DEVICE_INFO) or "S<index>=<value>" (identify).
struct Recorder {
    RdmSweeps sweeps;
    std::vector<std::string> sent;
    RdmSweeps::Actions actions{
        [this](std::uint32_t row) { sent.push_back("I" + std::to_string(row)); },
        [this](std::uint32_t row, std::uint8_t v) {
            sent.push_back("S" + std::to_string(row) + "=" + std::to_string(v));
        }};
    // Ticks until the sweep is over; returns how many ticks it took.
    int RunDeviceInfo(std::uint32_t n, int limit = 1000) {
        int ticks = 0;
        while (sweeps.DeviceInfoSweep.rounds != 0 && ticks < limit) {
            sweeps.Step(n, -1, actions);
            ++ticks;
        }
        return ticks;
    }
};

} // namespace

TEST(DeviceInfoSweep, ThreeSilentRespondersTake27TicksAndOnlyTheFirstIsAskedTwice) {
    Recorder r;
    r.sweeps.DeviceInfoSweep.rounds = 2;
    EXPECT_EQ(r.RunDeviceInfo(3), 27);
    const std::vector<std::string> expected = {"I0", "I0", "I1", "I2", "I0", "I1", "I2"};
    EXPECT_EQ(r.sent, expected);
}

TEST(DeviceInfoSweep, AnsweringRespondersGoOneATick) {
    Recorder r;
    r.sweeps.DeviceInfoSweep.rounds = 2;
    int ticks = 0;
    while (r.sweeps.DeviceInfoSweep.rounds != 0) {
        r.sweeps.Step(12, -1, r.actions);
        ++ticks;
        if (!r.sent.empty() && r.sweeps.DeviceInfoSweep.replyReceived == 0)
            // the reply of the responder asked arrives before the next tick
            r.sweeps.OnDeviceInfoReply(12, static_cast<int>(r.sweeps.DeviceInfoSweep.index));
    }
    EXPECT_EQ(r.sent.size(), 24u);
    EXPECT_EQ(ticks, 2 * (12 + 1));
}

TEST(DeviceInfoSweep, OnlyTheAnswerOfTheResponderAskedMovesItOn) {
    Recorder r;
    r.sweeps.DeviceInfoSweep.rounds = 1;
    for (int i = 0; i < 5; ++i) // responder 0: asked, retried, given up
        r.sweeps.Step(3, -1, r.actions);
    EXPECT_EQ(r.sweeps.DeviceInfoSweep.index, 1u);
    r.sweeps.OnDeviceInfoReply(3, 0); // responder 0 answers late
    r.sweeps.OnDeviceInfoReply(3, 2); // responder 2 answers the RDM page's read
    EXPECT_EQ(r.sweeps.DeviceInfoSweep.index, 1u);
    EXPECT_EQ(r.sweeps.DeviceInfoSweep.replyReceived, 0);
    r.sweeps.OnDeviceInfoReply(3, 1); // responder 1's answer fills its row: no need to ask
    r.sweeps.OnDeviceInfoReply(3, 1); // a second copy does not skip responder 2
    EXPECT_EQ(r.sweeps.DeviceInfoSweep.index, 2u);
    r.RunDeviceInfo(3);
    const std::vector<std::string> expected = {"I0", "I0", "I2", "I2"};
    EXPECT_EQ(r.sent, expected);
}

TEST(IdentifySweep, WaitsForTheDeviceInfoSweepThenTellsOnlyTheSelectedRow) {
    Recorder r;
    r.sweeps.DeviceInfoSweep.rounds = 1;
    r.sweeps.IdentifySweep.rounds = 2;
    r.RunDeviceInfo(2);
    EXPECT_EQ(r.sweeps.IdentifySweep.rounds, 2) << "identify waited";
    r.sent.clear();
    for (int i = 0; i < 6; ++i)
        r.sweeps.Step(2, 1, r.actions);
    const std::vector<std::string> expected = {"S0=0", "S1=1", "S0=0", "S1=1"};
    EXPECT_EQ(r.sent, expected);
    EXPECT_EQ(r.sweeps.IdentifySweep.rounds, 0);
}

TEST(Sweeps, EmptyListOnlyCountsRoundsDownOnePerTick) {
    Recorder r;
    r.sweeps.DeviceInfoSweep.rounds = 2;
    r.sweeps.Step(0, -1, r.actions);
    EXPECT_EQ(r.sweeps.DeviceInfoSweep.rounds, 1);
    r.sweeps.Step(0, -1, r.actions);
    EXPECT_EQ(r.sweeps.DeviceInfoSweep.rounds, 0);
    r.sweeps.IdentifySweep.rounds = 1;
    r.sweeps.Step(0, 0, r.actions);
    EXPECT_EQ(r.sweeps.IdentifySweep.rounds, 0);
    EXPECT_TRUE(r.sent.empty());
}
