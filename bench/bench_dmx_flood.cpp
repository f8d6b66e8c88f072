// Load on the VIEW and DMX pages: a second process floods the window's UDP port over loopback
// with ArtDmx of other universes (and 44 packets/s of the monitored one) while the real 40 ms
// tick runs. Each run reports datagrams lost at the socket, the tick's intervals and, on the
// VIEW page, how late the monitored universe reaches the grid. The rate 0 run is the idle
// reference. Run with no arguments for the whole table (about a minute).

#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "common/BenchWindow.h"
#include "common/QtBenchMain.h"
#include "dmx/DmxPage.h"

#include <QApplication>
#include <QComboBox>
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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kMonitoredUniverse = 300;
constexpr int kMonitoredRate = 44;
constexpr double kRunSeconds = 3.0;
const char* const kSenderFlag = "--flood-sender";

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// --- the sending process --------------------------------------------------------------------

void WriteArtDmx(std::vector<std::uint8_t>& d, std::uint16_t universe) {
    d.assign(530, 0);
    std::memcpy(d.data(), "Art-Net", 8);
    d[8] = 0x00;
    d[9] = 0x50;
    d[11] = 14;
    d[14] = static_cast<std::uint8_t>(universe & 0xFF);
    d[15] = static_cast<std::uint8_t>(universe >> 8);
    d[16] = 0x02;
    for (std::size_t i = 18; i < d.size(); ++i)
        d[i] = static_cast<std::uint8_t>(i);
}

// argv: port otherRate monitoredRate seconds. Prints "otherSent monitoredSent".
int RunSender(char** argv) {
    const int port = std::atoi(argv[0]);
    const double otherRate = std::atof(argv[1]);
    const double monitoredRate = std::atof(argv[2]);
    const double seconds = std::atof(argv[3]);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return 1;

    std::vector<std::uint8_t> other, monitored;
    WriteArtDmx(other, 1);
    WriteArtDmx(monitored, kMonitoredUniverse);
    std::uint64_t otherSent = 0, monitoredSent = 0;
    std::uint16_t universe = 0;
    const auto start = Clock::now();
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= seconds)
            break;
        const auto otherDue = static_cast<std::uint64_t>(otherRate * elapsed);
        while (otherSent < otherDue) {
            universe = static_cast<std::uint16_t>(universe % 1000 + 1);
            if (universe == kMonitoredUniverse)
                continue;
            other[14] = static_cast<std::uint8_t>(universe & 0xFF);
            other[15] = static_cast<std::uint8_t>(universe >> 8);
            other[12] = static_cast<std::uint8_t>(otherSent);
            if (::send(fd, other.data(), other.size(), 0) == static_cast<ssize_t>(other.size()))
                ++otherSent;
        }
        const auto monitoredDue = static_cast<std::uint64_t>(monitoredRate * elapsed) + 1;
        while (monitoredRate > 0 && monitoredSent < monitoredDue) {
            const std::int64_t now = NowNs(); // channels 1..8: when it left
            std::memcpy(monitored.data() + 18, &now, sizeof now);
            monitored[12] = static_cast<std::uint8_t>(monitoredSent);
            if (::send(fd, monitored.data(), monitored.size(), 0) ==
                static_cast<ssize_t>(monitored.size()))
                ++monitoredSent;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>(otherSent),
                static_cast<unsigned long long>(monitoredSent));
    return 0;
}

// --- the measuring side ---------------------------------------------------------------------

// Datagrams the kernel dropped on the socket bound to this local port (/proc/net/udp).
long long SocketDrops(std::uint16_t port) {
    QFile file(QStringLiteral("/proc/net/udp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 12 && fields[1].endsWith(":" + wanted))
            return fields.last().toLongLong();
    }
    return -1;
}

// The system-wide receive-buffer error count (/proc/net/snmp, Udp: RcvbufErrors).
long long RcvbufErrors() {
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("Udp: "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const qsizetype i = names.indexOf("RcvbufErrors");
        return i > 0 && i < fields.size() ? fields[i].toLongLong() : -1;
    }
    return -1;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

struct RunResult {
    double otherRate = 0;
    long long sent = 0, received = 0, socketDrops = 0, rcvbufErrors = 0;
    long long monitoredSent = 0, monitoredShown = 0;
    double tickMedian = 0, tickP99 = 0, tickMax = 0;
    double latencyMedian = 0, latencyP99 = 0;
    long long dmxSent = 0;
    double dmxPerSecond = 0;
    bool lossless() const { return socketDrops == 0 && received == sent; }
};

std::map<std::string, std::vector<RunResult>> g_results; // by page

pid_t SpawnSender(std::uint16_t port, double otherRate, double monitoredRate, int* out) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string args[] = {"/proc/self/exe",
                                kSenderFlag,
                                std::to_string(port),
                                std::to_string(otherRate),
                                std::to_string(monitoredRate),
                                std::to_string(kRunSeconds)};
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    *out = pipeFds[0];
    return pid;
}

void RunFlood(benchmark::State& state, bool viewPage) {
    const double otherRate = static_cast<double>(state.range(0));
    const double monitoredRate = otherRate > 0 ? kMonitoredRate : 0;

    QTemporaryDir dir;
    QUdpSocket sink; // where the DMX page's ArtDmx go
    sink.bind(QHostAddress::LocalHost, 0);
    sink.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    long long dmxSent = 0;
    QObject::connect(&sink, &QUdpSocket::readyRead, [&] {
        while (sink.hasPendingDatagrams()) {
            sink.readDatagram(nullptr, 0);
            ++dmxSent;
        }
    });

    TForm1::Options o = BenchWindowOptions(dir);
    o.remotePort = sink.localPort();
    o.startTick = true;
    TForm1 form(o);
    form.errorDisplay = [](const QString&) {};
    form.ComboBoxSend->addItem(QStringLiteral("127.0.0.1"));
    form.ComboBoxSend->setCurrentIndex(form.ComboBoxSend->count() - 1);
    form.Edit_viewuni->setText(QString::number(kMonitoredUniverse));
    form.PageControl1->setCurrentWidget(viewPage ? form.TabSheet4 : form.TabSheet3);

    // Count what the window takes from the socket, and time the monitored universe.
    long long received = 0, monitoredShown = 0;
    std::vector<double> latencies;
    form.endpoint()->SetReceiver([&](std::span<const std::uint8_t> datagram, const QString& from) {
        ++received;
        form.NMUDP1DataReceived(datagram, from);
        if (datagram.size() >= 26 && datagram[14] == (kMonitoredUniverse & 0xFF) &&
            datagram[15] == (kMonitoredUniverse >> 8)) {
            std::int64_t sentAt = 0;
            std::memcpy(&sentAt, datagram.data() + 18, sizeof sentAt);
            // Shown: the frame (and with it the grid) took this packet's levels.
            if (std::memcmp(form.dmx().DmxOutputFrame.data(), &sentAt, sizeof sentAt) == 0) {
                latencies.push_back(static_cast<double>(NowNs() - sentAt) / 1e6);
                ++monitoredShown;
            }
        }
    });

    QTimer* tick = nullptr;
    for (QTimer* timer : form.findChildren<QTimer*>())
        if (timer->isActive() && timer->interval() == 40)
            tick = timer;
    std::vector<Clock::time_point> ticks;
    if (tick)
        QObject::connect(tick, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });

    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    ticks.clear();
    dmxSent = 0;

    const std::uint16_t port = form.endpoint()->LocalPort();
    const long long dropsBefore = SocketDrops(port);
    const long long rcvbufBefore = RcvbufErrors();
    int out = -1;
    const pid_t pid = SpawnSender(port, otherRate, monitoredRate, &out);
    if (pid < 0) {
        state.SkipWithError("cannot start the sending process");
        return;
    }

    const auto start = Clock::now();
    for (auto _ : state) {
        // The window works as it would for a user: event loop, tick, socket notices.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(kRunSeconds * 1000) + 500, &loop, &QEventLoop::quit);
        loop.exec();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    int status = 0;
    ::waitpid(pid, &status, 0);
    char text[128] = {};
    const ssize_t n = ::read(out, text, sizeof text - 1);
    ::close(out);
    unsigned long long otherSent = 0, monitoredSent = 0;
    if (n <= 0 || std::sscanf(text, "%llu %llu", &otherSent, &monitoredSent) != 2)
        state.SkipWithError("the sending process reported nothing");

    RunResult r;
    r.otherRate = otherRate;
    r.sent = static_cast<long long>(otherSent + monitoredSent);
    r.received = received;
    r.socketDrops = SocketDrops(port) - dropsBefore;
    r.rcvbufErrors = RcvbufErrors() - rcvbufBefore;
    r.monitoredSent = static_cast<long long>(monitoredSent);
    r.monitoredShown = monitoredShown;
    r.dmxSent = dmxSent;
    r.dmxPerSecond = static_cast<double>(dmxSent) / elapsed;
    std::vector<double> intervals;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        intervals.push_back(
            std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    r.tickMedian = Percentile(intervals, 0.5);
    r.tickP99 = Percentile(intervals, 0.99);
    r.tickMax = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    r.latencyMedian = Percentile(latencies, 0.5);
    r.latencyP99 = Percentile(latencies, 0.99);
    g_results[viewPage ? "VIEW" : "DMX"].push_back(r);

    state.counters["sent/s"] = static_cast<double>(otherSent) / kRunSeconds;
    state.counters["lost"] = static_cast<double>(r.sent - r.received);
    state.counters["sock_drops"] = static_cast<double>(r.socketDrops);
    state.counters["rcvbuf_err"] = static_cast<double>(r.rcvbufErrors);
    state.counters["tick_med_ms"] = r.tickMedian;
    state.counters["tick_p99_ms"] = r.tickP99;
    state.counters["tick_max_ms"] = r.tickMax;
    if (viewPage) {
        state.counters["mon_shown"] = static_cast<double>(monitoredShown);
        state.counters["mon_sent"] = static_cast<double>(monitoredSent);
        state.counters["mon_p99_ms"] = r.latencyP99;
    } else {
        state.counters["artdmx/s"] = r.dmxPerSecond;
    }
}

void BM_FloodViewPage(benchmark::State& state) {
    RunFlood(state, true);
}
void BM_FloodDmxPage(benchmark::State& state) {
    RunFlood(state, false);
}

const std::vector<std::int64_t> kRates = {0, 25000, 50000, 100000, 150000, 200000, 300000};

void Register(benchmark::internal::Benchmark* b) {
    for (std::int64_t rate : kRates)
        b->Arg(rate);
    b->ArgName("other_per_s")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}
BENCHMARK(BM_FloodViewPage)->Apply(Register);
BENCHMARK(BM_FloodDmxPage)->Apply(Register);

void PrintSummary() {
    for (const auto& [page, runs] : g_results) {
        const RunResult* idle = nullptr;
        const RunResult* best = nullptr;
        for (const RunResult& r : runs) {
            if (r.otherRate == 0)
                idle = &r;
            else if (r.lossless() && (!best || r.otherRate > best->otherRate))
                best = &r;
        }
        std::fprintf(stderr, "%s page: ", page.c_str());
        if (idle)
            std::fprintf(stderr, "idle tick median %.2f ms, p99 %.2f ms; ", idle->tickMedian,
                         idle->tickP99);
        if (best && page == "VIEW")
            std::fprintf(stderr,
                         "highest rate without loss %.0f/s: tick median %.2f ms, p99 %.2f ms, "
                         "monitored universe %lld of %lld shown, latency p99 %.2f ms\n",
                         best->otherRate, best->tickMedian, best->tickP99, best->monitoredShown,
                         best->monitoredSent, best->latencyP99);
        else if (best)
            std::fprintf(stderr,
                         "highest rate without loss %.0f/s: tick median %.2f ms, p99 %.2f ms, "
                         "%.1f ArtDmx/s sent\n",
                         best->otherRate, best->tickMedian, best->tickP99, best->dmxPerSecond);
        else
            std::fprintf(stderr, "every flooded run lost datagrams\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], kSenderFlag) == 0)
        return RunSender(argv + 2);
    return RunQtBenchmarks(argc, argv, PrintSummary);
}
