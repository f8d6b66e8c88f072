#include "app/WaitMs.h"

#include <thread>

double WaitMs(double ms, const SteadyNow& now) {
    const auto read = [&now] { return now ? now() : std::chrono::steady_clock::now(); };
    const auto start = read();
    for (;;) {
        const double elapsed = std::chrono::duration<double, std::milli>(read() - start).count();
        if (elapsed >= ms)
            return elapsed;
        const double remaining = ms - elapsed;
        // Sleep most of the way, spin the last millisecond for precision.
        if (!now && remaining > 2.0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(remaining - 1.0));
    }
}
