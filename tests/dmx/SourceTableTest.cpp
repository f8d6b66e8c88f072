// Who sends what: sources per universe with their rates, sequence errors, changed levels,
// gone after 3 s and removed after 10 s; kept for every ArtDmx on every page.

#include "DmxFixture.h"

#include "dmx/SourceTable.h"

#include <QTest>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using dmx::kSecondNs;
using dmx::SourceTable;

const dmx::Source* Find(const SourceTable& table, std::uint16_t universe, std::uint32_t ip) {
    const SourceTable::Sources* sources = table.SourcesOf(universe);
    if (!sources)
        return nullptr;
    for (const dmx::Source& s : *sources)
        if (s.used && s.ipv4 == ip)
            return &s;
    return nullptr;
}

// Sends `rate` packets a second from `ip` for `seconds`, numbered 1..255, skipping one
// number every `gapEvery` packets; channel 1 changes with every packet.
void Send(SourceTable& table, std::uint16_t universe, std::uint32_t ip, int rate,
          std::int64_t startNs, double seconds, int gapEvery) {
    std::uint8_t sequence = 0;
    std::array<std::uint8_t, 512> levels{};
    const int packets = static_cast<int>(rate * seconds);
    for (int i = 0; i < packets; ++i) {
        sequence = sequence == 255 ? 1 : sequence + 1;
        if (gapEvery > 0 && i > 0 && i % gapEvery == 0)
            sequence = sequence == 255 ? 1 : sequence + 1; // one lost on the way
        levels[0] = static_cast<std::uint8_t>(i);
        table.Record(universe, ip, sequence, levels,
                     startNs + static_cast<std::int64_t>(i) * kSecondNs / rate);
    }
}

TEST(SourceTable, TwoSourcesOnOneUniverseWithTheirRatesGapsAndChanges) {
    SourceTable table;
    const std::int64_t start = 100 * kSecondNs;
    Send(table, 7, 0x0A000001, 44, start, 5.0, 100);
    Send(table, 7, 0x0A000002, 30, start + 1000, 5.0, 100);
    const std::int64_t now = start + 5 * kSecondNs;
    const dmx::Source* a = Find(table, 7, 0x0A000001);
    const dmx::Source* b = Find(table, 7, 0x0A000002);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(a->Rate(now), 44, 1);
    EXPECT_NEAR(b->Rate(now), 30, 1);
    EXPECT_EQ(a->sequenceErrors, 2u); // packets 100 and 200 of 220
    EXPECT_EQ(b->sequenceErrors, 1u); // packet 100 of 150
    EXPECT_NEAR(a->Changes(now), 44, 1);
    EXPECT_EQ(table.ActiveSources(7, now), 2);
    EXPECT_EQ(table.ActiveSources(8, now), 0);

    // One stops: gone 3 s after its last packet, removed after 10 s; the other goes on.
    const std::int64_t last = a->lastNs;
    Send(table, 7, 0x0A000002, 30, now, 11.0, 0);
    EXPECT_EQ(table.ActiveSources(7, last + 3 * kSecondNs - 1), 2);
    EXPECT_EQ(table.ActiveSources(7, last + 3 * kSecondNs), 1);
    EXPECT_TRUE(a->Gone(last + 3 * kSecondNs));
    EXPECT_EQ(a->Rate(last + 3 * kSecondNs), 0u);
    table.RemoveSilent(last + 10 * kSecondNs - 1);
    EXPECT_NE(Find(table, 7, 0x0A000001), nullptr);
    table.RemoveSilent(last + 10 * kSecondNs);
    EXPECT_EQ(Find(table, 7, 0x0A000001), nullptr);
    EXPECT_NE(Find(table, 7, 0x0A000002), nullptr);
}

TEST(SourceTable, SequenceErrorsCountGapsAndDisorderButNotTheWrapOrZero) {
    const struct {
        std::vector<std::uint8_t> sequences;
        std::uint32_t errors;
    } cases[] = {
        {{1, 2, 3, 4}, 0}, {{254, 255, 1, 2}, 0}, // 0 is not used: 255 is followed by 1
        {{0, 0, 0}, 0},    {{5, 0, 9}, 0},        // 0: the sender does not number
        {{1, 3, 4}, 1},    {{1, 2, 4, 3, 5}, 3},  // gap; out of order
        {{7, 7}, 1},       {{255, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        SourceTable table;
        std::int64_t t = 0;
        for (std::uint8_t s : c.sequences)
            table.Record(1, 1, s, {}, t += 1000);
        EXPECT_EQ(Find(table, 1, 1)->sequenceErrors, c.errors)
            << testing::PrintToString(c.sequences);
    }
}

// Levels changed are counted per level against what the source sent last for that channel,
// whatever the packet's length (ArtNzs may carry any number up to 512, odd ones too).
TEST(SourceTable, ChangedLevelsCountEveryLevelWhateverTheLength) {
    const auto frame = [](std::size_t length, std::uint8_t level) {
        return std::vector<std::uint8_t>(length, level);
    };
    const auto with = [](std::vector<std::uint8_t> f, std::initializer_list<std::size_t> at) {
        for (std::size_t i : at)
            f[i] ^= 0x80;
        return f;
    };
    const struct {
        const char* what;
        std::vector<std::vector<std::uint8_t>> packets; // the first is compared with all 0
        std::uint32_t changed;
    } cases[] = {
        {"the same frame again", {frame(512, 0), frame(512, 0)}, 0},
        {"first and last level", {frame(512, 0), with(frame(512, 0), {0, 511})}, 2},
        {"one level in each 16", {frame(512, 9), with(frame(512, 9), {15, 16, 31, 500})}, 516},
        {"all, three times", {frame(512, 1), frame(512, 2), frame(512, 1)}, 3 * 512},
        {"shorter than 8", {frame(7, 1), frame(7, 1), with(frame(7, 1), {6})}, 8},
        {"odd length", {frame(101, 5), with(frame(101, 5), {95, 96, 100})}, 104},
        {"17: one past a block", {frame(17, 5), with(frame(17, 5), {16})}, 18},
        // Channels beyond a short packet keep their level until a long one changes them.
        {"long, short, long", {frame(512, 3), frame(20, 4), frame(512, 3)}, 512 + 20 + 20},
        {"short, long", {frame(33, 3), frame(512, 3)}, 33 + 479},
        {"more than 512: the rest is not a level", {frame(600, 1), frame(600, 2)}, 2 * 512},
        {"no levels", {frame(0, 0), frame(512, 1), frame(0, 0)}, 512},
    };
    for (const auto& c : cases) {
        SourceTable table;
        for (const auto& p : c.packets)
            table.Record(2, 1, 0, p, 1000);
        EXPECT_EQ(Find(table, 2, 1)->Changes(1000 + kSecondNs), c.changed) << c.what;
    }
}

TEST(SourceTable, AFullUniverseMakesRoomByDroppingTheSourceSilentLongest) {
    SourceTable table;
    for (std::uint32_t ip = 1; ip <= SourceTable::kSourcesPerUniverse; ++ip)
        EXPECT_FALSE(table.Record(3, ip, 0, {}, 1000 + ip).replacedSource);
    table.Record(3, 1, 0, {}, 5000); // source 1 is heard again: 2 is now the longest silent
    const SourceTable::Recorded r = table.Record(3, 99, 0, {}, 6000);
    EXPECT_TRUE(r.replacedSource);
    EXPECT_EQ(r.replacedIpv4, 2u);
    EXPECT_EQ(Find(table, 3, 2), nullptr);
    EXPECT_NE(Find(table, 3, 99), nullptr);
    EXPECT_EQ(table.ActiveSources(3, 6000), SourceTable::kSourcesPerUniverse);
}

// The window counts every ArtDmx and ArtNzs it receives, on every page; a bad one not.
using SourceCount = dmxtest::DmxFixture;

TEST_F(SourceCount, EveryArtDmxAndArtNzsOnEveryPage) {
    for (QWidget* tab : {form->TabSheet1, form->TabSheet3, form->TabSheet4}) {
        ShowPage(tab);
        Receive(dmxtest::ArtDmxDatagram(0x5000, 1, 7, 0, dmxtest::Levels(1)),
                QStringLiteral("10.0.0.9"));
        Receive(dmxtest::ArtDmxDatagram(0x5100, 1, 7, 0, dmxtest::Levels(2)),
                QStringLiteral("10.0.0.10"));
    }
    Receive(dmxtest::ArtDmxDatagram(0x5000, 1, 7, 0, {}), QStringLiteral("10.0.0.11")); // bad
    const dmx::Source* a = Find(page().sourceLists.Sources, 7, 0x0A000009);
    const dmx::Source* b = Find(page().sourceLists.Sources, 7, 0x0A00000A);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->packets, 3u);
    EXPECT_EQ(b->packets, 3u);
    EXPECT_EQ(Find(page().sourceLists.Sources, 7, 0x0A00000B), nullptr);
}

// A packet counts at the time the receive thread took it, not when the GUI thread got to it
// (a busy GUI thread would otherwise move packets into the wrong second); one handed in
// directly counts at the time it is handled.
TEST_F(SourceCount, APacketCountsWhenItArrived) {
    const auto steadyNs = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const std::vector<std::uint8_t> d = dmxtest::ArtDmxDatagram(0x5000, 1, 7, 0, {1, 2});
    receiver.writeDatagram(reinterpret_cast<const char*>(d.data()), static_cast<qint64>(d.size()),
                           QHostAddress::LocalHost, form->endpoint()->LocalPort());
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // taken, not yet handled
    const std::int64_t beforeHandling = steadyNs();
    const auto heard = [this] {
        return Find(page().sourceLists.Sources, 7, 0x7F000001) != nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor(heard, 2000));
    EXPECT_LT(Find(page().sourceLists.Sources, 7, 0x7F000001)->lastNs, beforeHandling);

    const std::int64_t beforeDirect = steadyNs();
    Receive(d, QStringLiteral("127.0.0.1"));
    EXPECT_GE(Find(page().sourceLists.Sources, 7, 0x7F000001)->lastNs, beforeDirect);
}

} // namespace
