// RDM: request frames, merging a table of devices into a full responder list, the sort that
// opens the patch view, and decoding a DEVICE_INFO answer into the page.

#include "app/TForm1.h"
#include "common/BenchWindow.h"
#include "common/QtBenchMain.h"
#include "rdm/ArtTod.h"
#include "rdm/ControllerUid.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmPage.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

std::vector<std::uint8_t> TodData(std::uint64_t firstUid, int count) {
    std::vector<std::uint8_t> d = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x81, 0, 14};
    d.resize(28 + 6 * static_cast<std::size_t>(count), 0);
    d[12] = 1; // RdmVer
    d[13] = 1;
    d[23] = 0; // port-address 0: port A's universe in a new window
    d[27] = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i)
        rdm::WriteUid(d, 28 + 6 * static_cast<std::size_t>(i),
                      firstUid + static_cast<std::uint64_t>(i));
    return d;
}

void BM_BuildArtRdmRequest(benchmark::State& state) {
    std::array<std::uint8_t, 530> tx{};
    const std::array<std::uint8_t, 2> data{0x01, 0x2C};
    std::uint8_t transaction = 0;
    for (auto _ : state) {
        rdm::BeginRdmFrame(tx, 0x12AB000000C5, 1, transaction++);
        rdm::WriteRdmCommand(tx, rdm::kSetCommand, rdm::kPidDmxStartAddress, data);
        benchmark::DoNotOptimize(rdm::FinishRdmFrame(tx));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildArtRdmRequest);

// A node repeating its table of 200 devices to a tool whose list is full: every UID is
// compared with all 512 rows.
void BM_TodDataAgainstFullList(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    form->link().bannerWritten = true;
    for (int p = 0; p < 3; ++p)
        form->NMUDP1DataReceived(TodData(0x010000000000 + 200 * static_cast<std::uint64_t>(p), 200),
                                 QStringLiteral("127.0.0.2"));
    const auto repeat = TodData(0x010000000000 + 312, 200); // the last 200 of the list
    for (auto _ : state) {
        form->NMUDP1DataReceived(repeat, QStringLiteral("127.0.0.2"));
        if (form->Message->blockCount() > 10000) {
            state.PauseTiming();
            form->Message->clear();
            state.ResumeTiming();
        }
    }
    state.counters["rows"] = static_cast<double>(form->rdm().RdmUidList.count);
    state.SetItemsProcessed(state.iterations() * 200); // UIDs
}
BENCHMARK(BM_TodDataAgainstFullList);

// Opening the patch view: 512 rows in falling address order sorted and relabelled.
void BM_SortFullListByAddress(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    form->link().bannerWritten = true;
    for (int p = 0; p < 3; ++p)
        form->NMUDP1DataReceived(TodData(0x010000000000 + 200 * static_cast<std::uint64_t>(p), 200),
                                 QStringLiteral("127.0.0.2"));
    RdmPage& rdm = form->rdm();
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < rdm.RdmUidList.count; ++i)
            rdm.RdmUidList.rows[i].StartAddress = static_cast<std::uint16_t>(511 - i);
        state.ResumeTiming();
        rdm.SortUidListByAddress();
    }
}
BENCHMARK(BM_SortFullListByAddress)->Unit(benchmark::kMillisecond);

void BM_DeviceInfoResponseIntoPage(benchmark::State& state) {
    QTemporaryDir dir;
    auto form = MakeBenchWindow(dir);
    form->link().bannerWritten = true;
    form->NMUDP1DataReceived(TodData(0x12AB00000001, 200), QStringLiteral("127.0.0.2"));
    constexpr std::uint64_t kResponder = 0x12AB00000064;
    // The request it answers, recorded as sent before each answer arrives.
    std::array<std::uint8_t, rdm::kArtRdmLength> request{};
    rdm::BeginRdmFrame(request, kResponder, 0, 0);
    rdm::WriteRdmCommand(request, rdm::kGetCommand, rdm::kPidDeviceInfo, {});
    rdm::FinishRdmFrame(request);
    std::vector<std::uint8_t> d = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x83, 0, 14};
    d.resize(47 + 19 + 2, 0);
    d[12] = 0x01; // RdmVer
    d[24] = 0x01;
    d[25] = 24 + 19;
    rdm::WriteUid(d, 26, rdm::ControllerUid());
    rdm::WriteUid(d, 32, kResponder);
    d[43] = 0x21;
    d[45] = 0x60;
    d[46] = 19;
    d[47 + 11] = 16;
    d[47 + 15] = 100;
    const std::uint16_t sum = rdm::RdmChecksum(std::span(d).subspan(24, 24 + 19 - 1));
    d[47 + 19] = static_cast<std::uint8_t>(sum >> 8);
    d[47 + 20] = static_cast<std::uint8_t>(sum);
    RdmPage& rdm = form->rdm();
    for (auto _ : state) {
        rdm.SentRequests.Sent(request, rdm.clock());
        form->NMUDP1DataReceived(d, QStringLiteral("127.0.0.2"));
        if (form->Message->blockCount() > 10000) {
            state.PauseTiming();
            form->Message->clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceInfoResponseIntoPage);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
