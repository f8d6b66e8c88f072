// Cost of one ArtPollReply: the parse and table look-up alone, and the whole handler on the
// real window (log line, page boxes, tree text), for a known node and for a new one.

#include "app/TForm1.h"
#include "artnet/NodePage.h"
#include "artnet/NodeProtocol.h"
#include "common/QtBenchMain.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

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
        o.startTick = false;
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

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
