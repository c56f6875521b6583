// The libusb device's ring on the fake bus. Baseline: memcpy of the same bytes. Goals: ReadData of
// 266240-byte blocks with the bus completing at once at least 0.5x memcpy and 10x the 40 MB/s
// bulk ceiling of USB 2.0 high speed; paced at 40 MB/s for 10 s every byte arrives in order, the
// ring never runs empty and the reader thread uses under 5 % of a core.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/UsbPatternBenchKit.h"
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"
#include "tests/support/FakeUsbBus.h"

namespace {

constexpr int kBlock = CRadarDevice_LibUSB::kBlockSize;

// A bus with the board streaming the pattern (or, unfilled, transfers that complete full without
// the bus writing them: the device's own cost alone), and the device open on it.
struct PatternBoard {
    explicit PatternBoard(uint64_t bytesPerSecond, bool filled = true) {
        if (filled)
            bus.SetInSource(id, [this](uint8_t* out, size_t max) { return pattern.Fill(out, max); });
        else
            bus.SetInSource(id, [](uint8_t*, size_t max) { return max; });
        if (bytesPerSecond != 0) bus.SetPace(id, bytesPerSecond);
        opened = device.Open(-1, -1, 0x0483, 0x5740, 2, 0, 0, 150) == 1;
    }
    zolt_test::FakeUsbBus bus;
    const int id = bus.AddDevice({});
    usb_bench::RepeatingPattern pattern{CRadarDevice_LibUSB::kTransferSize};
    CRadarDevice_LibUSB device;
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

// Transfers complete as soon as event handling looks: the device's own cost per block.
void BM_ReadData_Instant(benchmark::State& state) {
    PatternBoard board(0, false);
    if (!board.opened) {
        state.SkipWithError("open failed");
        return;
    }
    CRadarDevice_LibUSB& device = board.device;
    std::vector<uint8_t> block(kBlock);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int n = device.ReadData(block.data(), kBlock, 100, 1);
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
        CRadarDevice_LibUSB& device = board.device;
        zolt_test::FakeUsbBus& bus = board.bus;
        usb_bench::RepeatingPattern& pattern = board.pattern;
        const int id = board.id;
        std::vector<uint8_t> block(kBlock);
        uint64_t received = 0;
        bool inOrder = true;
        const double cpuStart = usb_bench::ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // The ring holds 64 x 8192 bytes, 13 ms at this rate: a reader kept off the CPU longer
        // than that (a loaded machine) lets it run empty whatever the device does.
        auto lastReturn = start;
        double longestGap = 0;
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSeconds) {
            const int n = device.ReadData(block.data(), kBlock, 100, 0);
            const auto now = std::chrono::steady_clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - lastReturn).count());
            lastReturn = now;
            if (n > 0) {
                inOrder = pattern.Check(block.data(), static_cast<size_t>(n)) && inOrder;
                received += static_cast<uint64_t>(n);
            }
        }
        // What the bus had sent when time was up is still to be read.
        while (received < bus.StreamedBytes(id)) {
            const int n = device.ReadData(block.data(), kBlock, 100, 0);
            if (n <= 0) break;
            inOrder = pattern.Check(block.data(), static_cast<size_t>(n)) && inOrder;
            received += static_cast<uint64_t>(n);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = usb_bench::ThreadCpuSeconds() - cpuStart;
        state.counters["MB_per_s"] = static_cast<double>(received) / wall / 1e6;
        state.counters["all_bytes_in_order"] = inOrder && received == bus.StreamedBytes(id) ? 1 : 0;
        state.counters["bytes_missing_vs_due"] = static_cast<double>(kRate) * kSeconds - static_cast<double>(received);
        state.counters["min_queued_transfers"] = bus.MinQueuedAfterStream();
        state.counters["reader_core_percent"] = 100.0 * cpu / wall;
        state.counters["longest_read_gap_ms"] = longestGap;
    }
}
BENCHMARK(BM_ReadData_Paced40MBs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
