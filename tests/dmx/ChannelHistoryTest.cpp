// The channel history: every packet kept in order at a console's rate and at 1,000 packets a
// second with nothing allocated per packet; then through the real window against a simulated
// console on loopback: a 300 ms pause in the stream is marked, and the CSV holds one sample per
// packet received.

#include "ConsoleFixture.h"

#include "app/TForm1.h"
#include "dmx/ChannelHistory.h"
#include "dmx/ChannelHistoryWindow.h"
#include "dmx/DmxPage.h"
#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"
#include "ui/HistoryPlot.h"
#include "ui/LevelGrid.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};
} // namespace

// Counts what this test program allocates while a test asks for it.
void* operator new(std::size_t size) {
    if (g_countAllocations.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(ChannelHistory, KeepsEveryPacketInOrderAndAllocatesNothingPerPacket) {
    for (const int rate : {44, 1000}) {
        SCOPED_TRACE(rate);
        dmx::ChannelHistory history;
        const std::vector<int> channels = {1, 2, 3, 4, 5, 6, 7, 512};
        history.Choose(channels);
        dmx::DmxFrame frame{};
        const std::int64_t step = 1'000'000'000 / rate;
        const int packets = 59 * rate; // within the minute kept
        g_allocations = 0;
        g_countAllocations = true;
        for (int p = 0; p < packets; ++p) {
            frame[0] = static_cast<std::uint8_t>(p);
            frame[511] = static_cast<std::uint8_t>(p >> 8);
            history.Record(1'000'000'000 + p * step, frame);
        }
        g_countAllocations = false;
        EXPECT_EQ(g_allocations.load(), 0) << "allocations while recording";
        ASSERT_EQ(history.Size(), static_cast<std::size_t>(packets)) << "none lost";
        for (std::size_t i = 0; i < history.Size(); ++i) {
            ASSERT_EQ(history.TimeNs(i), 1'000'000'000 + static_cast<std::int64_t>(i) * step);
            ASSERT_EQ(history.Level(i, 0), static_cast<std::uint8_t>(i));
            ASSERT_EQ(history.Level(i, 7), static_cast<std::uint8_t>(i >> 8));
        }
        // Past the minute, the oldest go and the rest stay in order.
        history.Record(1'000'000'000 + 61LL * 1'000'000'000, frame);
        EXPECT_LT(history.Size(), static_cast<std::size_t>(packets));
        for (std::size_t i = 1; i < history.Size(); ++i)
            ASSERT_LT(history.TimeNs(i - 1), history.TimeNs(i));
    }
}

TEST(ChannelHistory, ChosenChannelsAreCheckedAndTheCsvHasOneLinePerSample) {
    dmx::ChannelHistory history;
    const std::vector<int> typed = {0, 7, 513, 12, 1, 2, 3, 4, 5, 6, 8};
    history.Choose(typed);
    ASSERT_EQ(history.SeriesCount(), 8);
    EXPECT_EQ(history.Channel(0), 7);
    EXPECT_EQ(history.Channel(1), 12);
    dmx::DmxFrame frame{};
    frame[6] = 200;
    history.Record(5'000'000'000, frame);
    history.Record(5'030'000'000, frame);
    const std::string csv = history.Csv();
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "time_s,gap_ms,channel_7,channel_12,channel_1,channel_2,channel_3,channel_4,"
              "channel_5,channel_6");
    EXPECT_NE(csv.find("\r\n0.030000,30.000,200,0,"), std::string::npos) << csv;
}

using ChannelHistoryEndToEnd = ConsoleFixture;

TEST_F(ChannelHistoryEndToEnd, APauseInTheStreamIsMarkedAndTheCsvHasEveryPacket) {
    StartConsoles(1, 3);
    TForm1& form = *this->form;
    form.StringGrid->SetCurrentChannel(7);
    QTest::mouseClick(form.SpeedButtonHistory, Qt::LeftButton);
    ChannelHistoryWindow* window = form.dmx().viewTools.History();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ChannelsBox()->text(), QStringLiteral("7"));

    // 20 packets 23 ms apart, a pause of 300 ms, 20 more.
    std::vector<std::uint8_t> levels(512, 0);
    int sent = 0;
    const auto send = [&](int count) {
        for (int k = 0; k < count; ++k, ++sent) {
            levels[6] = static_cast<std::uint8_t>(sent);
            ConsoleSends(0, 3, levels);
            QTest::qWait(23);
        }
    };
    send(20);
    QTest::qWait(300);
    send(20);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->History.Size() == static_cast<std::size_t>(sent); }, 5000))
        << window->History.Size() << " of " << sent;
    // The pause is marked as a gap over 100 ms (over 1 s should the machine stall meanwhile).
    int pauses = 0;
    for (const HistoryPlot::Gap& gap : window->Plot()->GapsInView())
        if (gap.kind != HistoryPlot::GapKind::Over25ms && gap.toNs - gap.fromNs >= 300'000'000)
            ++pauses;
    EXPECT_GE(pauses, 1) << "the 300 ms pause";
    for (std::size_t i = 0; i < window->History.Size(); ++i)
        ASSERT_EQ(window->History.Level(i, 0), static_cast<std::uint8_t>(i)) << "in order";

    const QString path = dir.filePath(QStringLiteral("history.csv"));
    ASSERT_TRUE(window->ExportTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), sent + 1) << "a heading and one line per packet";

    // Paused, the view stands still while packets keep coming.
    QTest::mouseClick(window->PauseButton(), Qt::LeftButton);
    const std::int64_t shownEnd = window->Plot()->EndNs();
    send(5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->History.Size() == static_cast<std::size_t>(sent); }, 5000))
        << window->History.Size() << " of " << sent;
    EXPECT_EQ(window->Plot()->EndNs(), shownEnd);
}

} // namespace
