// Firmware images: the CRC over a full slot, bitwise and table-driven; loading the HEX file of
// an image with its one log line per data byte, alone and into the window's message log.

#include "app/TForm1.h"
#include "common/BenchWindow.h"
#include "common/QtBenchMain.h"
#include "firmware/FirmwareImage.h"
#include "firmware/IapPage.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The fixed seed gives every run and every benchmark the same bytes; each 32-bit draw keeps only
// its low 8 bits through the cast.
std::vector<std::uint8_t> RandomImage(std::size_t n) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Bytes processed are counted as iterations times the image size, so this bitwise CRC and the
// table-driven one report throughput over the same slot-sized image.
void BM_Crc32Bitwise10MiB(benchmark::State& state) {
    const auto image = RandomImage(firmware::kSlotSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(firmware::Crc32WordsBitwise(image));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_Crc32Bitwise10MiB)->Unit(benchmark::kMillisecond);

// Same seed and size as the bitwise case, so both CRC functions see identical input; DoNotOptimize
// keeps the unused result from being discarded.
void BM_Crc32Table10MiB(benchmark::State& state) {
    const auto image = RandomImage(firmware::kSlotSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(firmware::Crc32Words(image));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_Crc32Table10MiB)->Unit(benchmark::kMillisecond);

// A HEX file as compilers write it: 16 data bytes per record, an extended linear address
// record at each 64 KiB, a start address record before the end record.
std::string WriteHexFile(const QTemporaryDir& dir, std::size_t size) {
    const auto image = RandomImage(size);
    std::string text;
    auto record = [&text](unsigned address, unsigned type, const std::uint8_t* data,
                          std::size_t n) {
        char buf[16];
        // The checksum covers the byte count, both bytes of the 16-bit address, the type and every
        // data byte.
        unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF) + type;
        std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(n), address, type);
        text += buf;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", data[i]);
            text += buf;
            sum += data[i];
        }
        // The checksum is the two's complement of the sum's low byte; the outer mask turns 0x100
        // into 00. For the end record (count 0, address 0, type 1) the sum is 1, giving
        // ":00000001FF".
        std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += buf;
    };
    // Data addresses start at this base, and records carry only its low 16 bits.
    const unsigned base = 0x08000000;
    for (std::size_t at = 0; at < size; at += 16) {
        const unsigned address = base + static_cast<unsigned>(at);
        // An upper-address record comes before the first data record and again whenever the low 16
        // bits wrap to zero. For example, at = 0x10000 gives address 0x08010000 and upper bytes
        // {0x08, 0x01}.
        if (at == 0 || (address & 0xFFFF) == 0) {
            const std::uint8_t upper[2] = {static_cast<std::uint8_t>(address >> 24),
                                           static_cast<std::uint8_t>(address >> 16)};
            record(0, 4, upper, 2);
        }
        // The last record is shorter when the size is not a multiple of 16.
        record(address & 0xFFFF, 0, image.data() + at, std::min<std::size_t>(16, size - at));
    }
    const std::uint8_t start[4] = {0x08, 0x00, 0x01, 0x31};
    record(0, 5, start, 4);
    record(0, 1, nullptr, 0);
    const std::string path = dir.path().toStdString() + "/image.hex";
    // Binary mode writes the \r\n endings exactly as built.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void BM_LoadHexFileWithLogLines(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = WriteHexFile(dir, static_cast<std::size_t>(state.range(0)));
    // The same image object is reloaded on every iteration; the length check after the loop shows
    // whether the last load filled the network slot.
    firmware::FirmwareImage image;
    std::size_t logged = 0;
    for (auto _ : state) {
        firmware::LoadNetworkImage(
            path, image, [&](std::string_view s) { logged += s.size(); }, [](std::string_view) {});
    }
    benchmark::DoNotOptimize(logged);
    // The check sits after the timed loop, so it costs nothing in the measurement.
    if (image[firmware::kNetworkSlot].length != state.range(0))
        state.SkipWithError("the image did not load");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadHexFileWithLogLines)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);

// The whole button: dialog answer, HEX reader and the lines appended to MessageLog.
void BM_OpenHexFileIntoTheWindow(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = WriteHexFile(dir, static_cast<std::size_t>(state.range(0)));
    TForm1::Options o = BenchWindowOptions(dir);
    TForm1 form(o);
    auto dialogs = std::make_unique<ScriptedFileDialogs>();
    // The raw pointer is taken before the move, because the IAP page then owns the dialogs.
    ScriptedFileDialogs* scripted = dialogs.get();
    form.iap().SetFileDialogs(std::move(dialogs));
    for (auto _ : state) {
        // Clearing the log and queueing one open answer are left out of the timing, so each click
        // starts on an empty log and finds a path waiting.
        state.PauseTiming();
        form.Message->clear();
        scripted->openAnswers.push_back({QString::fromStdString(path)});
        state.ResumeTiming();
        form.iap().SpeedButton16Click();
    }
    // The log is cleared before each click, so the count is of the last iteration only.
    state.counters["text_blocks"] = form.Message->blockCount();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenHexFileIntoTheWindow)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
