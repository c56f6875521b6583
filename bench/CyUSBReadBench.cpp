// The FPGA board device's reads through its Cypress link on the fake bus. Baseline: memcpy of the
// same bytes. Goals: ReadData of 102400-byte blocks with the bus completing at once at least 0.5x
// memcpy and 10x the 40 MB/s bulk ceiling of USB 2.0 high speed; paced at 40 MB/s for 10 s every
// byte arrives in order, a read is always queued and the reader thread uses under 5 % of a core.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/UsbPatternBenchKit.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX2.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/SimulatedFpgaBoard.h"

namespace {

constexpr int kBlock = 102400;

// The board streaming the pattern (or, unfilled, transfers that complete full without the bus
// writing them: the device's own cost alone), and the device open and reading on it.
struct PatternBoard {
    explicit PatternBoard(uint64_t bytesPerSecond, bool filled = true) {
        if (filled)
            bus.SetInSource(board.Id(), [this](uint8_t* out, size_t max) { return pattern.Fill(out, max); });
        else
            bus.SetInSource(board.Id(), [](uint8_t*, size_t max) { return max; });
        gRadarParameter.chipConfigInfo.bytesPerFrame = kBlock;
        opened = device.Open(0) == 1;
        device.Start();
        // The board sends once the reads are queued, as the sensor output starts after them.
        if (bytesPerSecond != 0) bus.SetPace(board.Id(), bytesPerSecond);
    }
    ~PatternBoard() {
        device.Close();
        bus.SetInSource(board.Id(), nullptr);
    }
    zolt_test::FakeUsbBus bus;
    zolt_test::SimulatedFpgaBoard board{&bus};
    usb_bench::RepeatingPattern pattern{kBlock};
    CRadarDevice_DevKX2 device;
    bool opened = false;
};

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(kBlock, 0x5A), to(kBlock);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBlock);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_Memcpy);

// Transfers complete as soon as event handling looks: the device's and link's own cost per block.
void BM_ReadData_Instant(benchmark::State& state) {
    PatternBoard board(0, false);
    if (!board.opened) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<uint8_t> block(kBlock);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int n = board.device.ReadData(block.data(), kBlock, 100, 1);
        if (n != kBlock) {
            state.SkipWithError("short block");
            break;
        }
        bytes += n;
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadData_Instant);

// The board at the bulk ceiling for 10 s, read the way the source filter reads (waitFull 0).
void BM_ReadData_Paced40MBs(benchmark::State& state) {
    constexpr uint64_t kRate = 40000000;
    constexpr double kSeconds = 10.0;
    for (auto _ : state) {
        PatternBoard board(kRate);
        if (!board.opened) {
            state.SkipWithError("open failed");
            return;
        }
        std::vector<uint8_t> block(kBlock);
        uint64_t received = 0;
        bool inOrder = true;
        const double cpuStart = usb_bench::ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSeconds) {
            const int n = board.device.ReadData(block.data(), kBlock, 100, 0);
            if (n > 0) {
                inOrder = board.pattern.Check(block.data(), static_cast<size_t>(n)) && inOrder;
                received += static_cast<uint64_t>(n);
            }
        }
        // What the bus had sent when time was up is still to be read.
        while (received < board.bus.StreamedBytes(board.board.Id())) {
            const int n = board.device.ReadData(block.data(), kBlock, 100, 0);
            if (n <= 0) break;
            inOrder = board.pattern.Check(block.data(), static_cast<size_t>(n)) && inOrder;
            received += static_cast<uint64_t>(n);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = usb_bench::ThreadCpuSeconds() - cpuStart;
        state.counters["MB_per_s"] = static_cast<double>(received) / wall / 1e6;
        state.counters["all_bytes_in_order"] =
            inOrder && received == board.bus.StreamedBytes(board.board.Id()) ? 1 : 0;
        state.counters["bytes_missing_vs_due"] = static_cast<double>(kRate) * kSeconds - static_cast<double>(received);
        state.counters["min_queued_transfers"] = board.bus.MinQueuedAfterStream();
        state.counters["reader_core_percent"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_ReadData_Paced40MBs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
