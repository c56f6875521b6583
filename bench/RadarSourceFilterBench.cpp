// The radar source filter's read path next to its baselines:
// - a fake device serving 64 KiB blocks from memory into a node that only counts them: bytes per
//   second through the source, next to memcpy of the same 64 KiB blocks (goal >= 0.5; the
//   device's copy into the block is the only copy on the way), into a cache-sized and into a
//   memory-sized set of blocks;
// - a silent connected device for 10 s: the process's CPU time while the bench thread sleeps (the
//   source's reader and writer are all that run), as a share of one core (goal < 1 %).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/CRadarSourceFilter.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeRadarDevice.h"

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr uint64_t kBytesPerIteration = 256ull << 20;

class CountingNode : public CBaseDataFollowPushOutput {
public:
    void ProcessData(tagDATAFOLLOWBUFFER* item) override { mBytes += item->GetLength(); }
    uint64_t Bytes() const { return mBytes; }

private:
    std::atomic<uint64_t> mBytes{0};
};

void PlainLiveRecord() {
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.dataSaveInfo.saveData = 0;
    gRadarParameter.chipConfigInfo.dspOutputType = 0;
    gRadarParameter.chipConfigInfo.MCUDataWrapper = 0;
}

std::vector<uint8_t> PatternBlock() {
    std::vector<uint8_t> block(kBlock);
    for (size_t i = 0; i < kBlock; ++i) block[i] = static_cast<uint8_t>(i * 131);
    return block;
}

void BM_SourceFilterBlocksIntoANullChild(benchmark::State& state) {
    PlainLiveRecord();
    zolt_test::FakeRadarDevice device;
    device.SetCallLogEnabled(false);
    device.SetKeepDelivered(false);
    device.SetReadBlockBufferSize(static_cast<int>(kBlock));
    device.AddEndlessBlock(PatternBlock());
    CountingNode sink;
    sink.SetName("Null");
    CRadarSourceFilter source;
    source.SetName("RadarSourceFilter");
    source.SetRadarDevice(&device);
    source.AddOutput(&sink);
    source.Start();
    for (auto _ : state) {
        const uint64_t target = sink.Bytes() + kBytesPerIteration;
        while (sink.Bytes() < target) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    source.Stop();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
}

// The device's copy alone: 64 KiB blocks copied into a rotating set of blocks, as the source's
// reader gets a fresh block for every read.
void BM_Memcpy64KiBBlocksBaseline(benchmark::State& state) {
    const std::vector<uint8_t> from = PatternBlock();
    std::vector<std::vector<uint8_t>> to(16, std::vector<uint8_t>(kBlock));
    size_t next = 0;
    for (auto _ : state) {
        for (uint64_t done = 0; done < kBytesPerIteration; done += kBlock) {
            std::vector<uint8_t>& block = to[next++ % to.size()];
            std::memcpy(block.data(), from.data(), kBlock);
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
}

// The same copy into 256 MiB of blocks, more than any cache holds: the memory's own bandwidth,
// which the source's blocks (queued, then read on other threads) come closer to.
void BM_Memcpy64KiBBlocksPastTheCache(benchmark::State& state) {
    const std::vector<uint8_t> from = PatternBlock();
    std::vector<std::vector<uint8_t>> to(4096, std::vector<uint8_t>(kBlock));
    size_t next = 0;
    for (auto _ : state) {
        for (uint64_t done = 0; done < kBytesPerIteration; done += kBlock) {
            std::vector<uint8_t>& block = to[next++ % to.size()];
            std::memcpy(block.data(), from.data(), kBlock);
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SilentDeviceCpuOver10s(benchmark::State& state) {
    PlainLiveRecord();
    zolt_test::FakeRadarDevice device;  // connected, no data: every read waits out its time-out
    device.SetCallLogEnabled(false);
    CRadarSourceFilter source;
    source.SetName("RadarSourceFilter");
    source.SetRadarDevice(&device);
    double share = 0.0;
    for (auto _ : state) {
        source.Start();
        const double before = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = ProcessCpuSeconds() - before;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        source.Stop();
        share = cpu / wall;
    }
    state.counters["cpu_share_of_one_core"] = share;
    state.counters["goal_below"] = 0.01;
}

}  // namespace

BENCHMARK(BM_SourceFilterBlocksIntoANullChild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy64KiBBlocksBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy64KiBBlocksPastTheCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SilentDeviceCpuOver10s)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
