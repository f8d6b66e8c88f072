// Cost of one ArtPollReply: the parse and table look-up alone, and the whole handler on the
// real window (log line, page boxes, tree text), for a known node and for a new one.

#include "app/TForm1.h"
#include "artnet/NodePage.h"
#include "artnet/NodeProtocol.h"
#include "artnet/UdpEndpoint.h"
#include "common/QtBenchMain.h"
#include "common/Spawn.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<std::uint8_t> Reply(int node) {
    std::vector<std::uint8_t> r(239, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, r.begin());
    r[9] = 0x21;
    r[10] = 10;
    r[12] = static_cast<std::uint8_t>(node >> 8);
    r[13] = static_cast<std::uint8_t>(node);
    r[19] = static_cast<std::uint8_t>(node & 0x0F);
    const char name[] = "NOVAGATE bench node";
    std::copy(name, name + sizeof name - 1, r.begin() + 44);
    for (int p = 0; p < 4; ++p)
        r[190 + static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
    r[201] = 0x02;
    r[205] = static_cast<std::uint8_t>(node >> 8);
    r[206] = static_cast<std::uint8_t>(node);
    r[211] = 1;
    return r;
}

struct Tool {
    Tool() {
        TForm1::Options o;
        o.localPort = 0;
        o.programDir = tmp.path();
        o.dataDir = tmp.path();
        o.logDir = tmp.filePath(QStringLiteral("log"));
        o.startTick = false;
        o.adapters = std::vector<net::AdapterAddress>{{"127.0.0.1", "255.0.0.0", true, true}};
        form = std::make_unique<TForm1>(o);
    }
    QTemporaryDir tmp;
    std::unique_ptr<TForm1> form;
};

void BM_ParsePollReplyAndFind(benchmark::State& state) {
    artnet::NodeTable table;
    for (int i = 0; i < artnet::NodeTable::kCapacity; ++i) {
        artnet::NodeEntry e;
        e.mac = artnet::ParsePollReply(Reply(i)).mac;
        table.Add(e);
    }
    const std::vector<std::uint8_t> last = Reply(255); // found at the end of a full table
    for (auto _ : state) {
        const artnet::PollReply r = artnet::ParsePollReply(last);
        benchmark::DoNotOptimize(table.Find(r.mac, r.ip));
    }
}
BENCHMARK(BM_ParsePollReplyAndFind);

void BM_HandleArtPollReplyKnownNode(benchmark::State& state) {
    Tool tool;
    for (int i = 0; i < 256; ++i)
        tool.form->NMUDP1DataReceived(Reply(i), QStringLiteral("10.0.0.1"));
    const std::vector<std::uint8_t> last = Reply(255);
    std::int64_t n = 0;
    for (auto _ : state) {
        tool.form->NMUDP1DataReceived(last, QStringLiteral("10.0.0.1"));
        if (++n % 1000 == 0) { // the log is never trimmed; keep its growth out of the figure
            state.PauseTiming();
            tool.form->Message->clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleArtPollReplyKnownNode);

void BM_HandleArtPollReplyNewNode(benchmark::State& state) {
    Tool tool;
    std::vector<std::vector<std::uint8_t>> replies;
    for (int i = 0; i < 256; ++i)
        replies.push_back(Reply(i));
    std::size_t next = 0;
    for (auto _ : state) {
        tool.form->NMUDP1DataReceived(replies[next], QStringLiteral("10.0.0.1"));
        if (++next == replies.size()) {
            state.PauseTiming();
            tool.form->nodes().SpeedButton3Click();
            tool.form->Message->clear();
            next = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleArtPollReplyNewNode);

// 256 nodes x 8 bound replies answering one search, sent as fast as a socket goes: how long
// after the last reply the window lists the last node, beside the bare receiver taking the
// same 2048 datagrams.
constexpr int kNodes = 256, kBinds = 8;

std::vector<std::vector<std::uint8_t>> SearchReplies() {
    std::vector<std::vector<std::uint8_t>> replies;
    for (int b = 1; b <= kBinds; ++b)
        for (int node = 0; node < kNodes; ++node) {
            replies.push_back(Reply(node));
            replies.back()[211] = static_cast<std::uint8_t>(b);
        }
    return replies;
}

// Sends every reply to 127.0.0.1:port; returns the steady-clock time of the last send.
std::int64_t SendAll(std::uint16_t port, const std::vector<std::vector<std::uint8_t>>& replies) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const auto& r : replies)
        ::sendto(fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    return SteadyNs();
}

std::map<std::string, std::vector<double>> g_listedMs;

void BM_SearchBurstWindow(benchmark::State& state) {
    Tool tool;
    const auto replies = SearchReplies();
    int received = 0;
    tool.form->endpoint()->SetReceiver([&](std::span<const std::uint8_t> d, const QString& ip) {
        ++received;
        tool.form->NMUDP1DataReceived(d, ip);
    });
    std::int64_t lastSent = 0, listed = 0;
    for (auto _ : state) {
        std::thread sender(
            [&] { lastSent = SendAll(tool.form->endpoint()->LocalPort(), replies); });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (received == static_cast<int>(replies.size()) &&
                tool.form->TreeView1->topLevelItemCount() == kNodes) {
                tool.form->FlushScreen();
                QApplication::processEvents(); // painted
                listed = SteadyNs();
                loop.quit();
            }
        });
        poll.start(0);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        sender.join();
        state.SetIterationTime(static_cast<double>(listed - lastSent) / 1e9);
    }
    const double ms = static_cast<double>(listed - lastSent) / 1e6;
    g_listedMs["window"].push_back(ms);
    state.counters["listed_after_last_reply_ms"] = ms;
    state.counters["received"] = received;
}
BENCHMARK(BM_SearchBurstWindow)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SearchBurstBareReceiver(benchmark::State& state) {
    const auto replies = SearchReplies();
    Child bare = Spawn({BesideMe("bare_recvmmsg_receiver"), "10", std::to_string(replies.size())});
    const int port = std::atoi(bare.ReadLine().substr(5).c_str());
    std::int64_t lastSent = 0;
    for (auto _ : state) {
        lastSent = SendAll(static_cast<std::uint16_t>(port), replies);
        state.SetIterationTime(0.001);
    }
    long long received = 0, cpuNs = 0, lastNs = 0;
    std::sscanf(bare.Finish().c_str(), "received %lld cpu_ns %lld last_ns %lld", &received, &cpuNs,
                &lastNs);
    const double ms = static_cast<double>(lastNs - lastSent) / 1e6;
    g_listedMs["bare receiver"].push_back(ms);
    state.counters["last_received_after_last_reply_ms"] = ms;
    state.counters["received"] = static_cast<double>(received);
}
BENCHMARK(BM_SearchBurstBareReceiver)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintSummary() {
    for (const auto& [what, values] : g_listedMs) {
        std::fprintf(stderr, "256 x 8 replies, %s: done after the last reply (ms):", what.c_str());
        for (double v : values)
            std::fprintf(stderr, " %.1f", v);
        std::fprintf(stderr, "\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, PrintSummary);
}
