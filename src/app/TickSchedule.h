#pragma once
// When the 40 ms ticks are due, on the steady clock. A tick missed while the process was
// stalled is still due: it runs late instead of being skipped, so fades and the DMX refresh
// keep their wall-clock length. Plain C++: the caller reads the clock and runs the ticks.

#include <chrono>
#include <cstdint>

class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPeriod{40};
    // A stall longer than this (a suspended machine) is not made up: its ticks are skipped.
    static constexpr std::int64_t kMaxCatchUp = 250; // 10 s of ticks

    struct Due {
        std::int64_t run = 0;     // ticks to run now, the last one being the current one
        std::int64_t skipped = 0; // ticks given up after a stall longer than kMaxCatchUp
    };

    void Start(Clock::time_point now) { next_ = now + kPeriod; }
    Due Take(Clock::time_point now);
    Clock::time_point Next() const { return next_; }

private:
    Clock::time_point next_{};
};
