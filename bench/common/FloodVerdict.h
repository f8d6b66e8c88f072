#pragma once
// The flood bench's verdict, apart from the measuring so that it can be checked on made-up
// runs: the highest rate reached with zero loss, and where and why the claim stops.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One completed repetition at one rate: what the sender says it sent, what arrived.
struct FloodRun {
    long long otherSent = 0; // datagrams of the other universes: the rate asked
    long long sent = 0;      // every datagram the sender sent, the monitored ones too
    long long received = 0;
    std::size_t ringHighWater = 0;
    bool lossless() const { return sent > 0 && received == sent; }
};

enum class FloodStop {
    None,        // every rate asked was reached
    NotMeasured, // no repetition of that rate completed
    SenderShort, // the sender sent fewer datagrams than the rate asks in a repetition
    Lost,        // a repetition lost datagrams
};

struct FloodVerdict {
    std::int64_t rate = 0;   // highest rate reached, and every rate below it (0: none)
    int fewestRun = 0;       // fewest repetitions run at a rate counted
    std::int64_t stopAt = 0; // the first rate not counted
    FloodStop stop = FloodStop::None;
};

// A repetition reaches `rate` when its sender really sent that rate for `seconds` (1 % short
// for the last sleep of its loop) and nothing it sent was lost.
inline bool SenderKeptUp(const FloodRun& run, std::int64_t rate, double seconds) {
    return static_cast<double>(run.otherSent) >= 0.99 * static_cast<double>(rate) * seconds;
}

// Rates in ascending order; the first one not reached ends the claim, so a lucky higher rate
// after a lossy or unmeasured one is not reported.
inline FloodVerdict JudgeFlood(std::vector<std::int64_t> asked,
                               const std::map<std::int64_t, std::vector<FloodRun>>& byRate,
                               double seconds) {
    std::sort(asked.begin(), asked.end());
    FloodVerdict v;
    for (std::int64_t rate : asked) {
        const auto found = byRate.find(rate);
        FloodStop stop = FloodStop::None;
        if (found == byRate.end() || found->second.empty())
            stop = FloodStop::NotMeasured;
        else if (!std::all_of(found->second.begin(), found->second.end(),
                              [](const FloodRun& r) { return r.lossless(); }))
            stop = FloodStop::Lost;
        else if (!std::all_of(found->second.begin(), found->second.end(),
                              [&](const FloodRun& r) { return SenderKeptUp(r, rate, seconds); }))
            stop = FloodStop::SenderShort;
        if (stop != FloodStop::None) {
            v.stop = stop;
            v.stopAt = rate;
            return v;
        }
        const int run = static_cast<int>(found->second.size());
        v.fewestRun = v.rate == 0 ? run : std::min(v.fewestRun, run);
        v.rate = rate;
    }
    return v;
}

inline const char* FloodStopText(FloodStop stop) {
    switch (stop) {
    case FloodStop::NotMeasured:
        return "not measured (no repetition completed)";
    case FloodStop::SenderShort:
        return "not reached: the sender sent fewer datagrams than the rate asks";
    case FloodStop::Lost:
        return "a repetition lost datagrams";
    case FloodStop::None:
        break;
    }
    return "";
}
