#include "app/TickSchedule.h"

TickSchedule::Due TickSchedule::Take(Clock::time_point now) {
    Due due;
    if (now < next_)
        return due;
    due.run = (now - next_) / kPeriod + 1;
    if (due.run > kMaxCatchUp) {
        due.skipped = due.run - kMaxCatchUp;
        due.run = kMaxCatchUp;
    }
    next_ += (due.run + due.skipped) * kPeriod;
    return due;
}
