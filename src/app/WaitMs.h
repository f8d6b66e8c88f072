#pragma once
// Blocking wait on a steady clock, used between consecutive requests.

#include <chrono>
#include <functional>

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// Waits at least `ms` milliseconds and returns the milliseconds waited. No events are
// processed meanwhile. `now` replaces the clock in tests.
double WaitMs(double ms, const SteadyNow& now = {});
