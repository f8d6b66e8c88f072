// The VIEW page as a technician watches it: a console streams the watched universe at 44
// frames a second, once with all 512 levels changing every frame and once with levels that
// stand still (only the log moves). Measured per stream, 3 repetitions, each beside the bare
// receiver (bench/bare_recvmmsg_receiver) taking the same stream in the same run:
//  - grid and log repaints per second (paint passes of their viewports);
//  - CPU of the program and, under X (`xvfb-run -a` with QT_QPA_PLATFORM=xcb), of the X
//    server, as a share of one core over the measured stretch;
//  - with changing levels, how long after a frame left the sender the grid began painting it.
// The changing stream is measured once more with the channel history recording 8 channels (its
// window closed): recording costs a copy of 8 levels per packet.
// Then the log box's memory: resident memory per received-packet line and with the box at its
// cap of 100,000 lines.
// The machine is shared: compare within one run.

#include "app/MessageLog.h"
#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "common/BenchWindow.h"
#include "common/DisplayServerCpu.h"
#include "common/FloodTraffic.h"
#include "common/QtBenchMain.h"
#include "common/Spawn.h"
#include "dmx/ChannelHistoryWindow.h"
#include "dmx/DmxPage.h"
#include "ui/LevelGrid.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFramesPerSecond = 44;
constexpr double kWarmUpSeconds = 3.0, kMeasureSeconds = 10.0;
const char* const kSenderFlag = "--stream-sender";

// Frame k of a changing stream: every level one step on from the frame before.
std::uint8_t ChangingLevel(long long k, std::size_t channelIndex) {
    return static_cast<std::uint8_t>(k + static_cast<long long>(channelIndex));
}

// argv: port changing(0/1) seconds. Sends the watched universe at 44 frames/s on a steady
// schedule, then prints "sent N" and the steady-clock time each frame left, one per line.
int RunStreamSender(char** argv) {
    const int port = std::atoi(argv[0]);
    const bool changing = std::atoi(argv[1]) != 0;
    const double seconds = std::atof(argv[2]);
    const int fd = LoopbackSender(port);
    if (fd < 0)
        return 1;
    std::vector<std::uint8_t> frame;
    WriteArtDmx(frame, kMonitoredUniverse);
    std::vector<std::int64_t> sentAt;
    const auto start = Clock::now();
    const auto period = std::chrono::nanoseconds(1'000'000'000 / kFramesPerSecond);
    for (long long k = 0; k < static_cast<long long>(seconds * kFramesPerSecond); ++k) {
        std::this_thread::sleep_until(start + k * period);
        if (changing)
            for (std::size_t i = 0; i < 512; ++i)
                frame[18 + i] = ChangingLevel(k, i);
        frame[12] = static_cast<std::uint8_t>(k % 255 + 1);
        sentAt.push_back(NowNs());
        if (::send(fd, frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size()))
            sentAt.back() = 0;
    }
    std::printf("sent %zu\n", sentAt.size());
    for (std::int64_t t : sentAt)
        std::printf("%lld\n", static_cast<long long>(t));
    return 0;
}

struct SenderReport {
    std::vector<std::int64_t> sentAt; // 0: that frame failed to go
};

SenderReport ReadSender(Child& sender) {
    SenderReport report;
    std::istringstream text(sender.Finish());
    std::string word;
    std::size_t count = 0;
    if (!(text >> word >> count) || word != "sent")
        return report;
    long long t = 0;
    while (report.sentAt.size() < count && text >> t)
        report.sentAt.push_back(t);
    return report;
}

void RunEventLoop(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

// Paint passes of one widget; for the grid, when each began and what channel 1 showed.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, const LevelGrid* grid) : widget_(widget), grid_(grid) {
        widget_->installEventFilter(this);
    }
    ~PaintWatch() override { widget_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && counting) {
            ++passes;
            if (grid_)
                shown.push_back({NowNs(), grid_->Level(1)});
        }
        return false;
    }
    bool counting = false;
    long long passes = 0;
    struct Shown {
        std::int64_t atNs;
        std::uint8_t channel1;
    };
    std::vector<Shown> shown;

private:
    QWidget* widget_;
    const LevelGrid* grid_;
};

double ThreadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The window's paint passes and the GUI thread's CPU time in them (widgets painted, the
// backing store flushed to the display).
class PaintPassCpu : public QObject {
public:
    explicit PaintPassCpu(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    ~PaintPassCpu() override { window_->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || inside_ || !counting)
            return false;
        inside_ = true; // handled here, so that its CPU time is known
        const double start = ThreadCpuNs();
        QCoreApplication::sendEvent(watched, event);
        ns += ThreadCpuNs() - start;
        ++passes;
        inside_ = false;
        return true;
    }
    bool counting = false;
    long long passes = 0;
    double ns = 0;

private:
    QWidget* window_;
    bool inside_ = false;
};

// How long after its frame left the sender each paint began: the frame a paint showed is the
// newest one sent before it whose channel 1 matches.
std::vector<double> PaintLatenciesMs(const std::vector<PaintWatch::Shown>& shown,
                                     const std::vector<std::int64_t>& sentAt) {
    std::vector<double> latencies;
    for (const PaintWatch::Shown& paint : shown) {
        for (std::size_t k = sentAt.size(); k-- > 0;) {
            if (sentAt[k] == 0 || sentAt[k] > paint.atNs)
                continue;
            if (ChangingLevel(static_cast<long long>(k), 0) == paint.channel1) {
                latencies.push_back(static_cast<double>(paint.atNs - sentAt[k]) / 1e6);
                break;
            }
        }
    }
    return latencies;
}

struct StreamRun {
    double gridPaintsPerS = 0, logPaintsPerS = 0;
    double programCorePercent = 0, serverCorePercent = 0, idleCorePercent = 0;
    bool server = false;
    double latencyP50Ms = 0, latencyP99Ms = 0, latencyMaxMs = 0;
    double paintCorePercent = 0, paintMsPerPass = 0;
    long long received = 0, sent = 0;
};
std::map<std::string, std::vector<StreamRun>> g_window; // by stream
std::map<std::string, std::vector<double>> g_bare;      // core percent, by stream

const char* StreamName(bool changing) {
    return changing ? "all 512 levels changing" : "levels standing still";
}

void MonitorWindow(benchmark::State& state, bool changing, bool withHistory) {
    QTemporaryDir dir;
    TForm1::Options o = BenchWindowOptions(dir);
    o.startTick = true;
    TForm1 form(o);
    form.errorDisplay = [](const QString&) {};
    form.Edit_viewuni->setText(QString::number(kMonitoredUniverse));
    form.PageControl1->setCurrentWidget(form.TabSheet4);
    if (withHistory) {
        // Eight channels recorded at the packet rate, the history window closed.
        form.dmx().viewTools.SpeedButtonHistoryClick();
        form.dmx().viewTools.History()->Follow(QStringLiteral("1, 2, 3, 4, 100, 200, 300, 512"));
        form.dmx().viewTools.History()->close();
    }
    long long received = 0;
    form.endpoint()->SetReceiver([&](std::span<const std::uint8_t> d, const QString& from) {
        ++received;
        form.NMUDP1DataReceived(d, from);
    });
    const std::optional<int> server = DisplayServerPid();
    const auto serverNs = [&] { return server ? ProcessCpuNsOf(*server) : 0LL; };
    RunEventLoop(0.5);

    // The page idle, for reference.
    const long long idleStart = ProcessCpuNs(), serverIdleStart = serverNs();
    RunEventLoop(2.0);
    const double idleNs =
        static_cast<double>(ProcessCpuNs() - idleStart + serverNs() - serverIdleStart);

    Child sender =
        Spawn({"/proc/self/exe", kSenderFlag, std::to_string(form.endpoint()->LocalPort()),
               changing ? "1" : "0", std::to_string(kWarmUpSeconds + kMeasureSeconds + 0.5)});
    PaintWatch grid(form.StringGrid->viewport(), form.StringGrid);
    PaintWatch log(form.Message->viewport(), nullptr);
    PaintPassCpu passes(&form);
    RunEventLoop(kWarmUpSeconds);
    grid.counting = log.counting = passes.counting = true;
    received = 0;
    const long long busyStart = ProcessCpuNs(), serverBusyStart = serverNs();
    const std::int64_t wallStart = NowNs();
    for (auto _ : state) {
        RunEventLoop(kMeasureSeconds);
        state.SetIterationTime(kMeasureSeconds);
    }
    const double wallNs = static_cast<double>(NowNs() - wallStart);
    const double programNs = static_cast<double>(ProcessCpuNs() - busyStart);
    const double serverBusyNs = static_cast<double>(serverNs() - serverBusyStart);
    grid.counting = log.counting = passes.counting = false;
    const std::int64_t wallEnd = NowNs();
    const SenderReport report = ReadSender(sender);
    if (received == 0 || report.sentAt.empty()) {
        state.SkipWithError("nothing was received");
        return;
    }
    StreamRun r;
    r.received = received;
    r.sent = std::count_if(report.sentAt.begin(), report.sentAt.end(),
                           [&](std::int64_t t) { return t >= wallStart && t < wallEnd; });
    r.gridPaintsPerS = static_cast<double>(grid.passes) * 1e9 / wallNs;
    r.logPaintsPerS = static_cast<double>(log.passes) * 1e9 / wallNs;
    r.programCorePercent = 100 * programNs / wallNs;
    r.serverCorePercent = 100 * serverBusyNs / wallNs;
    r.idleCorePercent = 100 * idleNs / 2e9;
    r.server = server.has_value();
    r.paintCorePercent = 100 * passes.ns / wallNs;
    r.paintMsPerPass = passes.passes > 0 ? passes.ns / 1e6 / static_cast<double>(passes.passes) : 0;
    if (changing) {
        const std::vector<double> latencies = PaintLatenciesMs(grid.shown, report.sentAt);
        r.latencyP50Ms = Percentile(latencies, 0.5);
        r.latencyP99Ms = Percentile(latencies, 0.99);
        r.latencyMaxMs = Percentile(latencies, 1.0);
    }
    g_window[std::string(StreamName(changing)) +
             (withHistory ? ", history recording 8 channels" : "")]
        .push_back(r);
    state.counters["grid_paints_per_s"] = r.gridPaintsPerS;
    state.counters["log_paints_per_s"] = r.logPaintsPerS;
    state.counters["program_core_pct"] = r.programCorePercent;
    state.counters["x_server_core_pct"] = r.serverCorePercent;
    state.counters["packets"] = static_cast<double>(received);
}

void MonitorBareReceiver(benchmark::State& state, bool changing) {
    Child bare = Spawn({BesideMe("bare_recvmmsg_receiver"), std::to_string(kMeasureSeconds)});
    const int port = std::atoi(bare.ReadLine().substr(5).c_str());
    Child sender = Spawn({"/proc/self/exe", kSenderFlag, std::to_string(port), changing ? "1" : "0",
                          std::to_string(kMeasureSeconds)});
    for (auto _ : state)
        state.SetIterationTime(kMeasureSeconds);
    ReadSender(sender);
    long long received = 0, cpuNs = 0, lastNs = 0;
    if (std::sscanf(bare.Finish().c_str(), "received %lld cpu_ns %lld last_ns %lld", &received,
                    &cpuNs, &lastNs) != 3 ||
        received == 0) {
        state.SkipWithError("the bare receiver reported nothing");
        return;
    }
    const double percent = 100 * static_cast<double>(cpuNs) / (kMeasureSeconds * 1e9);
    g_bare[StreamName(changing)].push_back(percent);
    state.counters["core_pct"] = percent;
    state.counters["packets"] = static_cast<double>(received);
}

// range(0): 1 changing levels, 0 still, 2 changing with the channel history recording;
// range(1): 0 the bare receiver, 1 the window;
// range(2): the repetition. The two receivers take turns within each repetition.
void BM_Monitor(benchmark::State& state) {
    const bool changing = state.range(0) >= 1;
    if (state.range(1) == 0)
        MonitorBareReceiver(state, changing);
    else
        MonitorWindow(state, changing, state.range(0) == 2);
}
BENCHMARK(BM_Monitor)->Apply([](benchmark::internal::Benchmark* b) {
    for (std::int64_t changing : {1, 0, 2})
        for (std::int64_t repetition = 0; repetition < 3; ++repetition)
            for (std::int64_t receiver : {0, 1})
                if (changing != 2 || receiver == 1) // the bare receiver once per stream
                    b->Args({changing, receiver, repetition});
    b->ArgNames({"changing", "window", "repetition"})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
});

// --- the log box's memory -------------------------------------------------------------------

long long ResidentBytes() {
    long long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

struct MemoryRun {
    double bytesPerLine = 0, growthToCapMb = 0, atCapMb = 0, pastCapMb = 0;
};
std::vector<MemoryRun> g_memory;

// Received packets of the watched universe through the window's receive path, as many lines
// as the box holds, then as many again: the box's growth per line, and what the resident
// memory is once the box is full and older lines go.
void BM_LogMemory(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    form->Edit_viewuni->setText(QString::number(kMonitoredUniverse));
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    std::vector<std::uint8_t> datagram;
    WriteArtDmx(datagram, kMonitoredUniverse);
    const QString from = QStringLiteral("127.0.0.2");
    const auto feed = [&](int packets) {
        for (int p = 0; p < packets; ++p) {
            datagram[12] = static_cast<std::uint8_t>(p % 255 + 1);
            form->NMUDP1DataReceived(datagram, from);
            if (p % 100 == 99) {
                form->FlushScreen();
                QCoreApplication::processEvents();
            }
        }
        form->FlushScreen();
        QCoreApplication::processEvents();
    };
    feed(2000); // caches filled, the first lines of the box
    const int startLines = form->Message->RowCount();
    const long long start = ResidentBytes();
    MemoryRun r;
    for (auto _ : state) {
        feed(MessageLog::kScreenLines);
        const int lines = form->Message->RowCount() - startLines;
        r.bytesPerLine = static_cast<double>(ResidentBytes() - start) / std::max(1, lines);
        r.growthToCapMb = static_cast<double>(ResidentBytes() - start) / 1e6;
        r.atCapMb = static_cast<double>(ResidentBytes()) / 1e6;
        feed(MessageLog::kScreenLines);
        r.pastCapMb = static_cast<double>(ResidentBytes()) / 1e6;
    }
    g_memory.push_back(r);
    state.counters["resident_bytes_per_line"] = r.bytesPerLine;
    state.counters["resident_mb_at_cap"] = r.atCapMb;
    state.counters["resident_mb_past_cap"] = r.pastCapMb;
    state.counters["box_lines"] = form->Message->RowCount();
}
BENCHMARK(BM_LogMemory)->Iterations(1)->Unit(benchmark::kSecond);

// --- summary --------------------------------------------------------------------------------

double Median(std::vector<double> v) {
    return Percentile(std::move(v), 0.5);
}

template <typename Field>
void PrintRuns(const char* what, const std::vector<StreamRun>& runs, Field field,
               const char* unit) {
    std::vector<double> values;
    for (const StreamRun& r : runs)
        values.push_back(field(r));
    std::fprintf(stderr, "    %s: median %.2f%s (", what, Median(values), unit);
    for (double v : values)
        std::fprintf(stderr, " %.2f", v);
    std::fprintf(stderr, " )\n");
}

void PrintSummary() {
    std::fprintf(stderr, "\nSummary (shared machine: compare within this run)\n");
    for (const auto& [stream, runs] : g_window) {
        std::fprintf(stderr, "  %d frames/s, %s, VIEW page, %zu repetitions of %.0f s:\n",
                     kFramesPerSecond, stream.c_str(), runs.size(), kMeasureSeconds);
        PrintRuns(
            "grid repaints per second", runs, [](const StreamRun& r) { return r.gridPaintsPerS; },
            "");
        PrintRuns(
            "log repaints per second", runs, [](const StreamRun& r) { return r.logPaintsPerS; },
            "");
        PrintRuns(
            "CPU of the program, share of one core", runs,
            [](const StreamRun& r) { return r.programCorePercent; }, " %");
        if (!runs.empty() && runs[0].server) {
            PrintRuns(
                "CPU of the X server, share of one core", runs,
                [](const StreamRun& r) { return r.serverCorePercent; }, " %");
            PrintRuns(
                "CPU of program and X server together", runs,
                [](const StreamRun& r) { return r.programCorePercent + r.serverCorePercent; },
                " %");
        } else {
            std::fprintf(stderr, "    (no X server: run under xvfb-run -a with QT_QPA_PLATFORM=xcb "
                                 "for the figure with the display's share)\n");
        }
        PrintRuns(
            "of the program's share, in the window's paint passes", runs,
            [](const StreamRun& r) { return r.paintCorePercent; }, " %");
        PrintRuns(
            "CPU per paint pass", runs, [](const StreamRun& r) { return r.paintMsPerPass; }, " ms");
        PrintRuns(
            "the same page idle, program and X server", runs,
            [](const StreamRun& r) { return r.idleCorePercent; }, " %");
        if (runs[0].latencyP99Ms > 0) {
            PrintRuns(
                "frame sent to grid paint, p50", runs,
                [](const StreamRun& r) { return r.latencyP50Ms; }, " ms");
            PrintRuns(
                "frame sent to grid paint, p99", runs,
                [](const StreamRun& r) { return r.latencyP99Ms; }, " ms");
            PrintRuns(
                "frame sent to grid paint, max", runs,
                [](const StreamRun& r) { return r.latencyMaxMs; }, " ms");
        }
        std::fprintf(stderr, "    packets received / sent in the measured stretch:");
        for (const StreamRun& r : runs)
            std::fprintf(stderr, " %lld/%lld", r.received, r.sent);
        std::fprintf(stderr, "\n");
        if (g_bare.count(stream)) {
            std::fprintf(stderr, "    bare receiver, same stream: median %.3f %% (",
                         Median(g_bare[stream]));
            for (double v : g_bare[stream])
                std::fprintf(stderr, " %.3f", v);
            std::fprintf(stderr, " )\n");
        }
    }
    for (const MemoryRun& r : g_memory)
        std::fprintf(stderr,
                     "  log box memory: %.0f bytes resident per received-packet line; filling "
                     "the box to its cap of %d lines grew the program by %.1f MB (whole "
                     "program %.1f MB resident; %.1f MB after as many lines again)\n",
                     r.bytesPerLine, MessageLog::kScreenLines, r.growthToCapMb, r.atCapMb,
                     r.pastCapMb);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], kSenderFlag) == 0)
        return RunStreamSender(argv + 2);
    return RunQtBenchmarks(argc, argv, PrintSummary);
}
