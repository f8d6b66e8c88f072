// The serial link's per-tick work: building a configuration frame with its log lines, one
// block step of the serial update, and the simulator's loader taking blocks.

#include "serial/NodeConfigFrame.h"
#include "serial/SerialSession.h"
#include "sim/SerialNode.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A line that takes everything at once: what remains is the session's own cost.
class NullLine final : public serial::SerialLine {
public:
    bool Open(const std::string&) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool SetLineParameters(serial::LineMode) override { return true; }
    bool SetBaudRate(std::uint32_t) override { return true; }
    bool WriteByte(std::uint8_t) override { return true; }
    bool SetReadTimeouts(std::uint32_t, std::uint32_t) override { return true; }
    bool WriteBlock(std::span<const std::uint8_t> bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        return true;
    }
    std::ptrdiff_t ReadBlock(std::span<std::uint8_t>) override { return 0; }
    std::string LastError() const override { return {}; }
};

class SlotHost final : public serial::SerialSessionHost {
public:
    std::vector<std::uint8_t> slot = std::vector<std::uint8_t>(10485760, 0x5A);
    std::string PortText() const override { return "COM3"; }
    std::optional<serial::NodeConfigRequest> RequestValues() override { return {}; }
    void Log(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
    void ShowAnswer(const serial::NodeConfigAnswer&) override {}
    void SetProgress(int percent) override { benchmark::DoNotOptimize(percent); }
    std::span<const std::uint8_t> ImageSlot() const override { return slot; }
    std::uint32_t ImageLength() const override { return 10485760 - 4; }
};

void BM_BuildNodeConfigFrameWithLogLines(benchmark::State& state) {
    std::array<std::uint8_t, serial::kConfigTxAreaSize> tx{};
    serial::NodeConfigRequest request;
    request.ip = {2, 168, 1, 168};
    for (auto _ : state) {
        const std::uint8_t n =
            serial::BuildNodeConfigFrame(tx, serial::SerialRequestKind::WriteConfig, request);
        const auto frame = std::span<const std::uint8_t>(tx).first(n);
        std::string a = serial::SendLengthLine(frame);
        std::string b = serial::SendDumpLine(frame);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations()); // frames
}
BENCHMARK(BM_BuildNodeConfigFrameWithLogLines);

// One tick of the transfer of a full slot (the largest image).
void BM_SerialUpdateBlockStep(benchmark::State& state) {
    NullLine line;
    SlotHost host;
    serial::SerialSession session(line, host);
    auto restart = [&] {
        session.StartUpdate();
        session.Step(); // open
        session.StartTransfer();
        session.Step(); // header
    };
    restart();
    for (auto _ : state) {
        if (session.state() != serial::kSendBlocks) {
            state.PauseTiming();
            while (session.state() != serial::kIdle)
                session.Step();
            restart();
            state.ResumeTiming();
        }
        session.Step();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(serial::kIapBlockSize));
}
BENCHMARK(BM_SerialUpdateBlockStep);

// The simulator's loader must keep up with far more than 6400 bytes per second.
void BM_SimLoaderTakesBlocks(benchmark::State& state) {
    const std::vector<std::uint8_t> block(256, 0x11);
    const std::uint32_t length = sim::SerialNodeProtocol::kMaxImage & ~3u;
    const std::uint8_t header[] = {
        0x3A,
        static_cast<std::uint8_t>(length >> 24),
        static_cast<std::uint8_t>(length >> 16),
        static_cast<std::uint8_t>(length >> 8),
        static_cast<std::uint8_t>(length),
        static_cast<std::uint8_t>(0x3A + (length >> 24) + (length >> 16) + (length >> 8) + length)};
    const std::string marker = "TALVEN-MARK7 RUNNER-ON Q3";
    auto fresh = [&](sim::SerialNodeProtocol& node) {
        node = sim::SerialNodeProtocol{};
        node.Feed({reinterpret_cast<const std::uint8_t*>(marker.data()), marker.size()});
        node.Feed(header);
    };
    sim::SerialNodeProtocol node;
    fresh(node);
    std::uint64_t fed = 0;
    for (auto _ : state) {
        if (fed + block.size() >= length) { // stay short of the end: no CRC in the timing
            state.PauseTiming();
            fresh(node);
            fed = 0;
            state.ResumeTiming();
        }
        node.Feed(block);
        fed += block.size();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_SimLoaderTakesBlocks);

} // namespace

BENCHMARK_MAIN();
