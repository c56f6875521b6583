// The USB adapter device over the simulated first adapter library. Baselines: memcpy of the same
// 64 KiB, and the UART's own ceiling at 921600 baud (10 bits a byte: 92160 B/s). Goals: ReadData
// of what the adapter serves at least 0.25x memcpy and 100x the UART ceiling; register writes
// per second next to the ceiling the two 10 ms waits of each write leave (50 a second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tests/support/TestPaths.h"
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"
#include "tests/support/FakeUsbAdapter.h"

namespace {

constexpr int kChunk = 64 * 1024;
constexpr double kUartCeilingBytesPerSecond = 921600.0 / 10.0;
constexpr double kWriteCeilingPerSecond = 1000.0 / 20.0;

struct OpenAdapter {
    OpenAdapter() { opened = device.Open(921600) == 1; }
    zolt_test::FakeUsbAdapter first{zolt_test::TestPath("ZOLT_FAKE_USB2XXX"), zolt_test::FakeUsbAdapter::kFirstVariable};
    zolt_test::FakeUsbAdapter second{"", zolt_test::FakeUsbAdapter::kSecondVariable};
    CRadarDevice_USBAdapter device;
    bool opened = false;
};

void BM_Memcpy64K(benchmark::State& state) {
    std::vector<uint8_t> from(kChunk, 0x5A), to(kChunk);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kChunk);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kChunk);
}
BENCHMARK(BM_Memcpy64K);

// Each round the adapter is handed 64 KiB and the device reads them out; the hand-over (a copy
// inside the library) is part of the time, as a real adapter's transfer would be.
void BM_ReadData_FirstLibrary64K(benchmark::State& state) {
    OpenAdapter adapter;
    if (!adapter.opened) {
        state.SkipWithError("adapter did not open");
        return;
    }
    std::vector<uint8_t> served(kChunk);
    for (int i = 0; i < kChunk; ++i) served[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 251);
    std::vector<uint8_t> buf(kChunk);
    bool same = true;
    for (auto _ : state) {
        adapter.first.UartFeed(served);
        int got = 0;
        while (got < kChunk) {
            const int n = adapter.device.ReadData(buf.data() + got, kChunk - got, 100, 0);
            if (n <= 0) break;
            got += n;
        }
        same = same && got == kChunk;
        benchmark::DoNotOptimize(buf.data());
    }
    same = same && buf == served;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kChunk);
    state.counters["uart_ceiling_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * kChunk /
                                                              kUartCeilingBytesPerSecond,
                                                          benchmark::Counter::kIsRate);
    state.counters["all_bytes_in_order"] = same ? 1 : 0;
}
BENCHMARK(BM_ReadData_FirstLibrary64K);

void BM_RegisterWrites(benchmark::State& state) {
    OpenAdapter adapter;
    if (!adapter.opened) {
        state.SkipWithError("adapter did not open");
        return;
    }
    uint32_t value = 0;
    int failed = 0;
    for (auto _ : state) {
        if (!adapter.device.WriteRegisterItem(1, 1, 0x40, 0x10, ++value & 0xFFFF)) ++failed;
    }
    state.counters["writes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ceiling_writes_per_s"] = kWriteCeilingPerSecond;
    state.counters["failed"] = failed;
}
BENCHMARK(BM_RegisterWrites)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
