// The receive path and the tick at the machine's limit, each measured beside a bare baseline
// program in the same run (bench/bare_recvmmsg_receiver, bench/absolute_deadline_loop), three
// repetitions per step:
//  - Flood: a second process floods the UDP port over loopback with ArtDmx of other universes
//    and 44 packets/s of the monitored one; the window on the VIEW page, with and without its
//    count of who sends what, against the bare receiver, the three taking turns. A rate counts
//    as reached only if the sender really sent it and nothing was lost in every repetition of
//    it and of every lower rate (common/FloodVerdict.h). NOVAGATE_FLOOD_LOSE=<rate>:<repetition>
//    counts 5 datagrams of that repetition as lost, to show the verdict stopping below it.
//  - Source bookkeeping: CPU per packet of the window's receive path with the count of who
//    sends what minus the same without it, datagrams handed in directly (no socket).
// The VIEW page watching one universe at 44 frames/s is measured by bench_monitor.
//  - Tick: ArtDmx sent by the DMX page in NOVAGATE_TICK_SECONDS (default 60) against the
//    absolute-deadline loop: count and interval p99, timed at a receiving thread.
// The machine is shared: compare the ratios of one run, not figures across runs.

#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "common/BenchWindow.h"
#include "common/FloodTraffic.h"
#include "common/FloodVerdict.h"
#include "common/QtBenchMain.h"
#include "common/Spawn.h"
#include "dmx/DmxPage.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMonitoredRate = 44;
constexpr double kRunSeconds = 3.0;
const char* const kSenderFlag = "--flood-sender";

// --- the measuring side ---------------------------------------------------------------------

// A precise timer: the default for long single shots is coarse (5 %), which would end a 60 s
// run 3 s early.
void RunEventLoop(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `count` has not moved for 300 ms (at most 5 s): what the socket
// and the ring still hold when the sender ends is received, not counted as lost.
void RunUntilQuiet(const long long& count) {
    for (int slice = 0; slice < 50; ++slice) {
        const long long before = count;
        RunEventLoop(0.3);
        if (count == before)
            return;
    }
}

Child StartSender(std::uint16_t port, double otherRate, double monitoredRate, double seconds) {
    return Spawn({"/proc/self/exe", kSenderFlag, std::to_string(port), std::to_string(otherRate),
                  std::to_string(monitoredRate), std::to_string(seconds)});
}

bool SenderCounts(Child& sender, unsigned long long* other, unsigned long long* monitored) {
    const std::string text = sender.Finish();
    return std::sscanf(text.c_str(), "%llu %llu", other, monitored) == 2;
}

struct BareRun {
    long long received = 0, cpuNs = 0, lastNs = 0;
};

bool ParseBare(const std::string& text, BareRun* run) {
    return std::sscanf(text.c_str(), "received %lld cpu_ns %lld last_ns %lld", &run->received,
                       &run->cpuNs, &run->lastNs) == 3;
}

std::unique_ptr<TForm1> MakeWindow(const QTemporaryDir& dir, std::uint16_t remotePort,
                                   QWidget* page, bool tick, bool countSources = true) {
    TForm1::Options o = BenchWindowOptions(dir);
    o.remotePort = remotePort;
    o.startTick = tick;
    o.countSources = countSources;
    auto form = std::make_unique<TForm1>(o);
    form->errorDisplay = [](const QString&) {};
    form->ComboBoxSend->addItem(QStringLiteral("127.0.0.1"));
    form->ComboBoxSend->setCurrentIndex(form->ComboBoxSend->count() - 1);
    form->Edit_viewuni->setText(QString::number(kMonitoredUniverse));
    form->PageControl1->setCurrentWidget(page == nullptr ? form->TabSheet4 : page);
    return form;
}

// --- results --------------------------------------------------------------------------------

std::map<std::string, std::map<std::int64_t, std::vector<FloodRun>>> g_flood; // what, rate
std::map<std::string, std::vector<double>> g_bookkeepingNs; // mix, per packet; on minus off
struct TickRun {
    long long sent = 0;
    double p99Ms = 0;
};
std::map<std::string, std::vector<TickRun>> g_ticks; // what

// --- flood ----------------------------------------------------------------------------------

constexpr int kRepetitions = 3;
constexpr int kInjectedLoss = 5;

// Datagrams counted as lost in this repetition, from NOVAGATE_FLOOD_LOSE=<rate>:<repetition>.
long long InjectedLoss(std::int64_t rate, std::int64_t repetition) {
    long long r = 0, p = 0;
    const QByteArray text = qgetenv("NOVAGATE_FLOOD_LOSE");
    if (std::sscanf(text.constData(), "%lld:%lld", &r, &p) == 2 && r == rate && p == repetition)
        return kInjectedLoss;
    return 0;
}

void Record(benchmark::State& state, const std::string& what, FloodRun r) {
    r.received -= InjectedLoss(state.range(0), state.range(2));
    g_flood[what][state.range(0)].push_back(r);
    state.counters["sent"] = static_cast<double>(r.sent);
    state.counters["received"] = static_cast<double>(r.received);
    state.counters["lost"] = static_cast<double>(r.sent - r.received);
}

const char* const kViewCounted = "VIEW page, sources counted";
const char* const kViewNotCounted = "VIEW page, sources not counted";

void FloodViewPage(benchmark::State& state, bool counted) {
    const double otherRate = static_cast<double>(state.range(0));
    QTemporaryDir dir;
    SinkThread sink;
    auto form = MakeWindow(dir, sink.port(), nullptr, true, counted);
    long long received = 0;
    form->endpoint()->SetReceiver([&](std::span<const std::uint8_t> d, const QString& from) {
        ++received;
        form->NMUDP1DataReceived(d, from);
    });
    RunEventLoop(0.3);
    Child sender =
        StartSender(form->endpoint()->LocalPort(), otherRate, kMonitoredRate, kRunSeconds);
    for (auto _ : state) {
        RunEventLoop(kRunSeconds + 0.5);
        state.SetIterationTime(kRunSeconds);
    }
    unsigned long long other = 0, monitored = 0;
    const bool reported = SenderCounts(sender, &other, &monitored);
    RunUntilQuiet(received);
    if (!reported) {
        state.SkipWithError("the sending process reported nothing");
        return;
    }
    Record(state, counted ? kViewCounted : kViewNotCounted,
           {static_cast<long long>(other), static_cast<long long>(other + monitored), received,
            form->endpoint()->RingHighWater()});
    state.counters["ring_high_water"] = static_cast<double>(form->endpoint()->RingHighWater());
    state.counters["ring_dropped"] = static_cast<double>(form->endpoint()->RingDropped());
}

void FloodBareReceiver(benchmark::State& state) {
    const double otherRate = static_cast<double>(state.range(0));
    Child bare = Spawn({BesideMe("bare_recvmmsg_receiver"), std::to_string(kRunSeconds + 0.8)});
    const int port = std::atoi(bare.ReadLine().substr(5).c_str());
    Child sender =
        StartSender(static_cast<std::uint16_t>(port), otherRate, kMonitoredRate, kRunSeconds);
    for (auto _ : state)
        state.SetIterationTime(kRunSeconds);
    unsigned long long other = 0, monitored = 0;
    BareRun b;
    if (!SenderCounts(sender, &other, &monitored) || !ParseBare(bare.Finish(), &b)) {
        state.SkipWithError("a helper process reported nothing");
        return;
    }
    Record(
        state, "bare receiver",
        {static_cast<long long>(other), static_cast<long long>(other + monitored), b.received, 0});
}

const std::vector<std::int64_t> kRates = {50000,  100000, 150000, 200000,
                                          250000, 300000, 400000, 500000};

// range(0): the other universes' rate; range(1): the receiver (0: the bare one, 1: the VIEW
// page counting who sends what, 2: the VIEW page not counting); range(2): the repetition.
void BM_Flood(benchmark::State& state) {
    if (state.range(1) == 0)
        FloodBareReceiver(state);
    else
        FloodViewPage(state, state.range(1) == 1);
}

// The three receivers take turns within each repetition of each rate, so all three see much
// the same load on the shared machine.
void RegisterFlood(benchmark::internal::Benchmark* b) {
    for (std::int64_t rate : kRates)
        for (std::int64_t repetition = 0; repetition < kRepetitions; ++repetition)
            for (std::int64_t receiver = 0; receiver < 3; ++receiver)
                b->Args({rate, receiver, repetition});
    b->ArgNames({"other_per_s", "receiver", "repetition"})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
}
BENCHMARK(BM_Flood)->Apply(RegisterFlood);

// --- source bookkeeping alone ---------------------------------------------------------------

double ThreadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Datagrams as a mix sends them: `universes` from each of `senders` in turn, each source
// changing `changed` levels from one of its frames to the next; none of the watched universe.
struct Mix {
    const char* name;
    int universes, senders, changed;
};
const Mix kMixes[] = {
    {"the flood: 1000 universes, one sender, frames sent again", 1000, 1, 0},
    {"1000 universes, one sender, one level changed", 1000, 1, 1},
    {"8 senders on one universe, all levels changed", 1, 8, 512},
};
constexpr int kBookkeepingPackets = 400'000;

// CPU per packet of the window's receive path (VIEW page) with and without the count of who
// sends what, interleaved in slices so both see the same machine; the difference is the
// bookkeeping's. The window's clock is stepped, as the receive ring would carry the time.
void BM_SourceBookkeeping(benchmark::State& state) {
    const Mix& mix = kMixes[state.range(0)];
    std::vector<std::vector<std::uint8_t>> frames;
    for (int round = 0; round < 2; ++round)
        for (int u = 0; u < mix.universes; ++u) {
            std::vector<std::uint8_t> d;
            WriteArtDmx(d, static_cast<std::uint16_t>(kMonitoredUniverse + 1 + u));
            if (mix.changed == 1)
                d[18 + static_cast<std::size_t>(u) % 512] ^= static_cast<std::uint8_t>(round);
            else if (mix.changed > 1 && round == 1)
                for (std::size_t i = 18; i < d.size(); ++i)
                    d[i] ^= 0xFF;
            frames.push_back(std::move(d));
        }
    std::vector<QString> senders;
    for (int s = 0; s < mix.senders; ++s)
        senders.push_back(QStringLiteral("10.0.0.%1").arg(s + 1));

    QTemporaryDir dir;
    TickSchedule::Clock::time_point now{std::chrono::hours(1)};
    std::unique_ptr<TForm1> forms[2]; // 0: not counted, 1: counted
    for (int counted = 0; counted < 2; ++counted) {
        TForm1::Options o = BenchWindowOptions(dir);
        o.countSources = counted == 1;
        o.tickClock = [&now] { return now; };
        forms[counted] = std::make_unique<TForm1>(o);
        forms[counted]->errorDisplay = [](const QString&) {};
        forms[counted]->Edit_viewuni->setText(QString::number(kMonitoredUniverse));
        forms[counted]->PageControl1->setCurrentWidget(forms[counted]->TabSheet4);
    }
    double cpuNs[2] = {0, 0};
    std::size_t next[2] = {0, 0};
    const auto feed = [&](int counted, int packets) {
        const double start = ThreadCpuNs();
        std::size_t& i = next[counted];
        for (int p = 0; p < packets; ++p, ++i) {
            // Sender after sender for each universe, then the next universe; frames alternate.
            const std::size_t sender = i % senders.size();
            const std::size_t universe =
                i / senders.size() % static_cast<std::size_t>(mix.universes);
            const std::size_t round =
                i / senders.size() / static_cast<std::size_t>(mix.universes) % 2;
            now += std::chrono::microseconds(5);
            forms[counted]->NMUDP1DataReceived(
                frames[round * static_cast<std::size_t>(mix.universes) + universe],
                senders[sender]);
        }
        cpuNs[counted] += ThreadCpuNs() - start;
    };
    feed(0, 20'000); // warm: every source seen once, caches filled
    feed(1, 20'000);
    cpuNs[0] = cpuNs[1] = 0;
    constexpr int kSlice = 10'000;
    for (auto _ : state)
        for (int slice = 0; slice < kBookkeepingPackets / kSlice; ++slice) {
            feed(0, kSlice);
            feed(1, kSlice);
        }
    const double off = cpuNs[0] / kBookkeepingPackets;
    const double on = cpuNs[1] / kBookkeepingPackets;
    g_bookkeepingNs[mix.name].push_back(on - off);
    state.SetLabel(mix.name);
    state.counters["ns_per_packet_counted"] = on;
    state.counters["ns_per_packet_not_counted"] = off;
    state.counters["bookkeeping_ns_per_packet"] = on - off;
}
BENCHMARK(BM_SourceBookkeeping)
    ->DenseRange(0, static_cast<int>(std::size(kMixes)) - 1)
    ->ArgName("mix")
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

void RegisterOnce(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
}

// --- tick -----------------------------------------------------------------------------------

double TickSeconds() {
    const QByteArray text = qgetenv("NOVAGATE_TICK_SECONDS");
    return text.isEmpty() ? 60.0 : text.toDouble();
}

void BM_TickDmxPage(benchmark::State& state) {
    QTemporaryDir dir;
    SinkThread sink;
    auto form = MakeWindow(dir, sink.port(), nullptr, false);
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    sink.StartCounting();
    const std::int64_t start = NowNs();
    form->CreateTimer();
    for (auto _ : state) {
        RunEventLoop(TickSeconds() + 0.2);
        state.SetIterationTime(TickSeconds());
    }
    form->DestroyTimer();
    const std::vector<std::int64_t> all = sink.StopCounting();
    const std::vector<std::int64_t> arrivals = Within(all, start, TickSeconds());
    TickRun r{static_cast<long long>(arrivals.size()), IntervalP99Ms(arrivals)};
    g_ticks["DMX page"].push_back(r);
    state.counters["artdmx"] = static_cast<double>(r.sent);
    state.counters["interval_p99_ms"] = r.p99Ms;
}

void BM_TickAbsoluteLoop(benchmark::State& state) {
    SinkThread sink;
    sink.StartCounting();
    const std::int64_t start = NowNs();
    Child loop = Spawn({BesideMe("absolute_deadline_loop"), std::to_string(sink.port()),
                        std::to_string(TickSeconds() + 0.2)});
    for (auto _ : state)
        state.SetIterationTime(TickSeconds());
    loop.Finish();
    const std::vector<std::int64_t> arrivals = Within(sink.StopCounting(), start, TickSeconds());
    TickRun r{static_cast<long long>(arrivals.size()), IntervalP99Ms(arrivals)};
    g_ticks["absolute loop"].push_back(r);
    state.counters["artdmx"] = static_cast<double>(r.sent);
    state.counters["interval_p99_ms"] = r.p99Ms;
}
BENCHMARK(BM_TickAbsoluteLoop)->Apply(RegisterOnce);
BENCHMARK(BM_TickDmxPage)->Apply(RegisterOnce);

// --- summary --------------------------------------------------------------------------------

// How busy the machine was: all cores from /proc/stat, this process and its helpers from
// getrusage (helpers count once they have ended).
struct CpuSample {
    double busySeconds = 0, allSeconds = 0, ownSeconds = 0, load1 = 0;
};

CpuSample SampleCpu() {
    CpuSample s;
    if (std::FILE* f = std::fopen("/proc/stat", "r")) {
        unsigned long long v[8] = {};
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2],
                        &v[3], &v[4], &v[5], &v[6], &v[7]) == 8) {
            const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
            const unsigned long long idle = v[3] + v[4];
            const unsigned long long all = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
            s.busySeconds = static_cast<double>(all - idle) / tick;
            s.allSeconds = static_cast<double>(all) / tick;
        }
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &s.load1) != 1)
            s.load1 = 0;
        std::fclose(f);
    }
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        s.ownSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return s;
}

CpuSample g_start;

double Median(std::vector<double> v) {
    return Percentile(std::move(v), 0.5);
}

void PrintSummary() {
    std::fprintf(stderr, "\nSummary (shared machine: compare within this run)\n");
    const CpuSample end = SampleCpu();
    const double capacity = end.allSeconds - g_start.allSeconds; // core-seconds
    if (capacity > 0)
        std::fprintf(stderr,
                     "  machine: %ld cores; load average (1 min) %.1f at the start, %.1f at the "
                     "end; cores busy %.0f %% of the run, %.0f %% by other programs\n",
                     ::sysconf(_SC_NPROCESSORS_ONLN), g_start.load1, end.load1,
                     100 * (end.busySeconds - g_start.busySeconds) / capacity,
                     100 *
                         std::max(0.0, end.busySeconds - g_start.busySeconds -
                                           (end.ownSeconds - g_start.ownSeconds)) /
                         capacity);
    if (!g_flood.empty()) {
        std::map<std::string, std::int64_t> best;
        for (const auto& [what, byRate] : g_flood) {
            const FloodVerdict v = JudgeFlood(kRates, byRate, kRunSeconds);
            best[what] = v.rate;
            std::fprintf(stderr, "  flood, %s: ", what.c_str());
            if (v.rate > 0)
                std::fprintf(stderr,
                             "highest rate with zero loss in all %d of %d repetitions, and at "
                             "every rate below it: %lld/s",
                             v.fewestRun, kRepetitions, static_cast<long long>(v.rate));
            else
                std::fprintf(stderr, "no rate reached");
            if (v.stop != FloodStop::None)
                std::fprintf(stderr, "; %lld/s: %s", static_cast<long long>(v.stopAt),
                             FloodStopText(v.stop));
            std::fprintf(stderr, "\n");
            for (std::int64_t rate : kRates) {
                const auto found = byRate.find(rate);
                const int run = found == byRate.end() ? 0 : static_cast<int>(found->second.size());
                std::fprintf(stderr, "    %7lld/s, %d of %d repetitions run",
                             static_cast<long long>(rate), run, kRepetitions);
                if (run == 0) {
                    std::fprintf(stderr, ": not measured\n");
                    continue;
                }
                std::fprintf(stderr, "; sent/received:");
                for (const FloodRun& r : found->second)
                    std::fprintf(stderr, " %lld/%lld", r.sent, r.received);
                if (what != "bare receiver") {
                    std::fprintf(stderr, "; ring high water:");
                    for (const FloodRun& r : found->second)
                        std::fprintf(stderr, " %zu", r.ringHighWater);
                }
                std::fprintf(stderr, "\n");
            }
        }
        if (best["bare receiver"] > 0)
            for (const char* what : {kViewCounted, kViewNotCounted})
                if (g_flood.count(what))
                    std::fprintf(stderr, "  flood ratio %s / bare receiver: %.2f\n", what,
                                 static_cast<double>(best[what]) /
                                     static_cast<double>(best["bare receiver"]));
    }
    for (const auto& [mix, values] : g_bookkeepingNs) {
        std::fprintf(stderr, "  source bookkeeping CPU per packet, %s: median %.0f ns (",
                     mix.c_str(), Median(values));
        for (double v : values)
            std::fprintf(stderr, " %.0f", v);
        std::fprintf(stderr, " )\n");
    }
    for (const auto& [what, runs] : g_ticks) {
        std::fprintf(stderr, "  tick, %s, %.0f s: ArtDmx", what.c_str(), TickSeconds());
        for (const TickRun& r : runs)
            std::fprintf(stderr, " %lld", r.sent);
        std::fprintf(stderr, "; interval p99 ms");
        for (const TickRun& r : runs)
            std::fprintf(stderr, " %.2f", r.p99Ms);
        std::fprintf(stderr, "\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], kSenderFlag) == 0)
        return RunSender(argv + 2);
    g_start = SampleCpu();
    return RunQtBenchmarks(argc, argv, PrintSummary);
}
