// Receive path, ArtDmx build and log append of the main window.

#include "app/TForm1.h"
#include "artnet/ArtNetLink.h"
#include "common/BenchWindow.h"
#include "common/QtBenchMain.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

std::vector<std::uint8_t> ArtDmxDatagram() {
    std::array<std::uint8_t, 530> tx{};
    std::array<std::uint8_t, 512> levels{};
    levels.fill(128);
    artnet::BuildArtDmxLayout(tx, artnet::OpDmx, 0, 1, levels);
    return {tx.begin(), tx.end()};
}

void BM_ReceivePathCopyCheckRoute(benchmark::State& state) {
    artnet::ArtNetLink link;
    const auto datagram = ArtDmxDatagram();
    for (auto _ : state) {
        const auto r = link.Receive(datagram);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations()); // datagrams
}
BENCHMARK(BM_ReceivePathCopyCheckRoute);

void BM_WindowReceiveAndDispatch(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    const auto datagram = ArtDmxDatagram();
    const QString from = QStringLiteral("2.0.0.10");
    for (auto _ : state)
        form->NMUDP1DataReceived(datagram, from);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowReceiveAndDispatch);

void BM_BuildArtDmx(benchmark::State& state) {
    artnet::ArtNetLink link;
    std::array<std::uint8_t, 512> levels{};
    levels.fill(200);
    for (auto _ : state) {
        const std::size_t n =
            artnet::BuildArtDmxLayout(link.Tx(), artnet::OpDmx, link.TakeSequence(), 300, levels);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildArtDmx);

void BM_LogAppendAt100kLines(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("Receive from IP2.0.0.%1 OpDmx:").arg(i % 250);
    form->Message->setPlainText(lines.join(QLatin1Char('\n')));
    const QString line = QStringLiteral("Send To IP:2.255.255.255 Art-Net Poll Length:18");
    for (auto _ : state)
        form->Log(line);
    state.counters["lines_at_end"] = form->Message->blockCount();
}
BENCHMARK(BM_LogAppendAt100kLines)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
