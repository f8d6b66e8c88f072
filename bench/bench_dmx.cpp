// DMX console: one scene-player step, the monitor path and the recording path.

#include "app/MessageLog.h"
#include "app/TForm1.h"
#include "common/BenchWindow.h"
#include "common/QtBenchMain.h"
#include "dmx/DmxPage.h"
#include "dmx/ScenePlayer.h"
#include "dmx/SourceTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <span>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::uint8_t> ArtDmxDatagram(std::uint8_t seed) {
    std::vector<std::uint8_t> d = {'A',  'r', 't', '-', 'N', 'e', 't', 0,    0x00,
                                   0x50, 0,   14,  0,   0,   0,   0,   0x02, 0x00};
    for (int i = 0; i < 512; ++i)
        d.push_back(static_cast<std::uint8_t>(seed + i));
    return d;
}

// Every channel differs between the two scenes, so each fade step writes all 512.
void BM_ScenePlayerStep(benchmark::State& state) {
    dmx::SceneTable table;
    dmx::Scene a, b;
    a.levels.fill(255);
    a.fadeMs = 0xFFFFFFF;
    b.fadeMs = 0xFFFFFFF;
    for (std::size_t i = 0; i < b.levels.size(); ++i)
        b.levels[i] = static_cast<std::uint8_t>(i % 200);
    table.Append(a);
    table.Append(b);
    dmx::ScenePlayer player;
    dmx::DmxFrame frame{};
    for (auto _ : state) {
        auto result = dmx::ScenePlayerStep(player, table.Entries(), table.size(), frame);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations()); // steps
}
BENCHMARK(BM_ScenePlayerStep);

// One accepted packet on the VIEW page: receive line, frame copy, grid cells renewed. Args:
// paint (1: the grid and log are painted after every packet), cells whose level changes.
void BM_MonitorPath(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    QApplication::processEvents();
    const bool paint = state.range(0) != 0;
    std::vector<std::uint8_t> datagrams[2] = {ArtDmxDatagram(1), ArtDmxDatagram(1)};
    for (std::int64_t i = 0; i < state.range(1); ++i)
        datagrams[1][18 + static_cast<std::size_t>(i)] ^= 0x40;
    const QString from = QStringLiteral("2.0.0.10");
    std::size_t i = 0;
    for (auto _ : state) {
        form->NMUDP1DataReceived(datagrams[i++ & 1], from);
        if (paint)
            QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations()); // packets
}
BENCHMARK(BM_MonitorPath)->ArgNames({"paint", "changed"})->ArgsProduct({{0, 1}, {8, 512}});

// Packets of other universes on the VIEW page: dropped after the universe check.
void BM_MonitorOtherUniverse(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    auto datagram = ArtDmxDatagram(1);
    datagram[14] = 9;
    const QString from = QStringLiteral("2.0.0.10");
    for (auto _ : state)
        form->NMUDP1DataReceived(datagram, from);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MonitorOtherUniverse);

// Memory while monitoring: the log box is full (100,000 lines) and drops its oldest; what the
// process grows by over a stretch of NOVAGATE_MEMORY_MINUTES (default 5) of 44 packets/s in
// real time, with the window's own tick showing the lines, both resident (what the system
// sees) and in use on the heap (what the program holds, free of allocator caching). The figure
// is for that stretch alone: nothing is projected to a longer one.
struct Memory {
    long long resident = 0, heap = 0;
};

Memory MemoryNow() {
    Memory m;
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) == 2)
            m.resident = resident * sysconf(_SC_PAGESIZE);
        std::fclose(f);
    }
    const struct mallinfo2 heap = mallinfo2();
    m.heap = static_cast<long long>(heap.uordblks + heap.hblkhd);
    return m;
}

double MemoryMinutes() {
    const QByteArray text = qgetenv("NOVAGATE_MEMORY_MINUTES");
    return text.isEmpty() ? 5.0 : text.toDouble();
}

void BM_MonitorMemoryOverStretch(benchmark::State& state) {
    QTemporaryDir dir;
    TForm1::Options o = BenchWindowOptions(dir);
    o.startTick = true;
    TForm1 form(o);
    form.errorDisplay = [](const QString&) {};
    form.PageControl1->setCurrentWidget(form.TabSheet4);
    const std::vector<std::uint8_t> datagrams[2] = {ArtDmxDatagram(1), ArtDmxDatagram(2)};
    const QString from = QStringLiteral("2.0.0.10");
    long long fed = 0;
    // The box filled at full speed first: the stretch starts with it dropping its oldest line.
    for (int n = 0; n < MessageLog::kScreenLines + 2000; ++n) {
        form.NMUDP1DataReceived(datagrams[fed++ & 1], from);
        if (n % 200 == 0)
            QApplication::processEvents();
    }
    form.FlushScreen();
    QApplication::processEvents();

    const double seconds = MemoryMinutes() * 60;
    const Memory start = MemoryNow();
    long long packets = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, &loop, [&] {
            const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            for (; packets < static_cast<long long>(44 * std::min(elapsed, seconds)); ++packets)
                form.NMUDP1DataReceived(datagrams[fed++ & 1], from);
            if (elapsed >= seconds)
                loop.quit();
        });
        pace.start(5);
        loop.exec();
    }
    const Memory end = MemoryNow();
    state.SetLabel(
        QStringLiteral("stretch of %1 min at 44 packets/s").arg(MemoryMinutes()).toStdString());
    state.counters["stretch_minutes"] = MemoryMinutes();
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["resident_MB_grown_in_stretch"] =
        static_cast<double>(end.resident - start.resident) / 1e6;
    state.counters["heap_MB_grown_in_stretch"] = static_cast<double>(end.heap - start.heap) / 1e6;
    state.counters["resident_MB"] = static_cast<double>(end.resident) / 1e6;
}
BENCHMARK(BM_MonitorMemoryOverStretch)->Iterations(1)->Unit(benchmark::kSecond);

// Who sends what: the bookkeeping of one ArtDmx, alone, without the receive path around it.
// Packets go round robin over `universes` x `sources`; each source sees, from one of its
// packets to the next, `changed` levels changed (0: a console resending the same frame).
struct SourceMix {
    int universes;
    int sources;
    int changed; // 0, 1 or 512
    std::size_t channels = 512;
};

void BM_SourceTableRecord(benchmark::State& state, SourceMix mix) {
    auto table = std::make_unique<dmx::SourceTable>();
    std::array<std::uint8_t, 512> frames[2]; // all changed: one, then the other
    frames[0].fill(0x11);
    frames[1].fill(0xEE);
    std::size_t frame = 0;
    std::int64_t now = 1'000'000'000;
    std::uint8_t sequence = 1;
    int universe = 0, source = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        now += 5'000; // 200,000 packets/s
        auto r = table->Record(static_cast<std::uint16_t>(universe),
                               static_cast<std::uint32_t>(0x0A000001 + source), sequence,
                               std::span(frames[frame]).first(mix.channels), now);
        benchmark::DoNotOptimize(r);
        if (++universe < mix.universes)
            continue;
        universe = 0;
        if (++source < mix.sources)
            continue;
        source = 0; // every source has had this frame: the next round changes it
        sequence = sequence == 255 ? 1 : sequence + 1;
        if (mix.changed == 1)
            frames[0][round % mix.channels] ^= 1;
        else if (mix.changed > 1)
            frame ^= 1;
        ++round;
    }
    state.SetItemsProcessed(state.iterations()); // packets
}
BENCHMARK_CAPTURE(BM_SourceTableRecord, identical_frames, SourceMix{1, 1, 0});
BENCHMARK_CAPTURE(BM_SourceTableRecord, one_level_changed, SourceMix{1, 1, 1});
BENCHMARK_CAPTURE(BM_SourceTableRecord, all_levels_changed, SourceMix{1, 1, 512});
BENCHMARK_CAPTURE(BM_SourceTableRecord, eight_sources_one_universe, SourceMix{1, 8, 1});
BENCHMARK_CAPTURE(BM_SourceTableRecord, thousand_universes, SourceMix{1000, 1, 1});
BENCHMARK_CAPTURE(BM_SourceTableRecord, thousand_universes_all_changed, SourceMix{1000, 1, 512});
BENCHMARK_CAPTURE(BM_SourceTableRecord, artnzs_odd_length_one_changed, SourceMix{1, 1, 1, 101});

// Recording: each packet is one 518-byte record handed to the file system.
void BM_RecordingPath(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    form->SpeedButton23->click();
    const std::vector<std::uint8_t> datagrams[2] = {ArtDmxDatagram(1), ArtDmxDatagram(2)};
    const QString from = QStringLiteral("2.0.0.10");
    std::size_t i = 0;
    for (auto _ : state)
        form->NMUDP1DataReceived(datagrams[i++ & 1], from);
    state.SetItemsProcessed(state.iterations());
    form->SpeedButton23->click();
}
BENCHMARK(BM_RecordingPath);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
