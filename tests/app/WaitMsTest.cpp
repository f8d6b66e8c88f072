#include "app/WaitMs.h"

#include <gtest/gtest.h>

TEST(WaitMs, WaitsAtLeastTheTimeOnTheClockAndReturnsIt) {
    using namespace std::chrono;
    steady_clock::time_point fake{};
    int reads = 0;
    const SteadyNow clock = [&] {
        ++reads;
        fake += microseconds(300); // the clock moves 0.3 ms per read
        return fake;
    };
    const double waited = WaitMs(50.0, clock);
    EXPECT_GE(waited, 50.0);
    EXPECT_LT(waited, 50.4);
    EXPECT_GT(reads, 100);
    EXPECT_LT(WaitMs(0.0, clock), 1.0);
}

TEST(WaitMs, RealClockWaitsAtLeastTheRequestedTime) {
    EXPECT_GE(WaitMs(5.0), 5.0);
}
