// The flood bench's verdict on made-up runs: the claim stops at the first rate that lost, was
// not sent in full or was not measured, whatever higher rates did.

#include "../common/FloodVerdict.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::int64_t> kAsked = {100, 200, 300};
constexpr double kSeconds = 3.0;

// A repetition at `rate` that sent its rate in full plus 10 monitored datagrams.
FloodRun Clean(std::int64_t rate) {
    const long long other = rate * 3;
    return {other, other + 10, other + 10, 0};
}

struct Case {
    const char* name;
    std::map<std::int64_t, std::vector<FloodRun>> runs;
    FloodVerdict expected;
};

TEST(FloodVerdictTest, StopsAtTheFirstRateNotReached) {
    FloodRun lossy = Clean(200);
    lossy.received -= 1;
    FloodRun shortSender = Clean(200);
    shortSender.otherSent = 500; // 200/s asked for 3 s: 600
    shortSender.sent = shortSender.received = 510;
    const Case cases[] = {
        {"every rate reached",
         {{100, {Clean(100), Clean(100), Clean(100)}},
          {200, {Clean(200), Clean(200), Clean(200)}},
          {300, {Clean(300), Clean(300), Clean(300)}}},
         {300, 3, 0, FloodStop::None}},
        {"one lossy repetition, higher rates clean",
         {{100, {Clean(100), Clean(100), Clean(100)}},
          {200, {Clean(200), lossy, Clean(200)}},
          {300, {Clean(300), Clean(300), Clean(300)}}},
         {100, 3, 200, FloodStop::Lost}},
        {"the sender fell short",
         {{100, {Clean(100), Clean(100), Clean(100)}},
          {200, {Clean(200), shortSender, Clean(200)}},
          {300, {Clean(300), Clean(300), Clean(300)}}},
         {100, 3, 200, FloodStop::SenderShort}},
        {"a rate with no completed repetition",
         {{100, {Clean(100), Clean(100), Clean(100)}}, {300, {Clean(300)}}},
         {100, 3, 200, FloodStop::NotMeasured}},
        {"the lowest rate lost", {{100, {lossy}}}, {0, 0, 100, FloodStop::Lost}},
        {"fewer repetitions run than asked",
         {{100, {Clean(100), Clean(100)}},
          {200, {Clean(200), Clean(200), Clean(200)}},
          {300, {Clean(300), Clean(300), Clean(300)}}},
         {300, 2, 0, FloodStop::None}},
        {"nothing sent counts as lost", {{100, {FloodRun{}}}}, {0, 0, 100, FloodStop::Lost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FloodVerdict v = JudgeFlood(kAsked, c.runs, kSeconds);
        EXPECT_EQ(v.rate, c.expected.rate);
        EXPECT_EQ(v.fewestRun, c.expected.fewestRun);
        EXPECT_EQ(v.stopAt, c.expected.stopAt);
        EXPECT_EQ(v.stop, c.expected.stop);
    }
}

} // namespace
