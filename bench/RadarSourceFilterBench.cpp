// The radar source filter's read path next to its baselines:
// - a fake device serving 64 KiB blocks from memory into a node that only counts them: bytes per
//   second through the source, next to memcpy of the same 64 KiB blocks (goal >= 0.5; the
//   device's copy into the block is the only copy on the way), into a cache-sized and into a
//   memory-sized set of blocks. On a busy machine the two threads get only part of a core each,
//   so the source also reports its bytes per second of reader CPU time, beside memcpy's bytes per
//   second of CPU time: the rate a core of its own would give;
// - a silent connected device for 10 s: the process's CPU time while the bench thread sleeps (the
//   source's reader and writer are all that run), as a share of one core (goal < 1 %).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/CRadarSourceFilter.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeRadarDevice.h"

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr uint64_t kBytesPerIteration = 256ull << 20;

// Counts on the writer thread; the bench thread sleeps until a count is reached (a bench thread
// polling every few hundred microseconds took the cores the source's threads run on).
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU clock of the thread that first calls Mark.
class ThreadClock {
public:
    void Mark() {
        if (mKnown.load(std::memory_order_acquire)) return;
        pthread_getcpuclockid(pthread_self(), &mClock);
        mKnown.store(true, std::memory_order_release);
    }
    double Seconds() const {
        if (!mKnown.load(std::memory_order_acquire)) return 0.0;
        timespec t{};
        clock_gettime(mClock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

private:
    std::atomic<bool> mKnown{false};
    clockid_t mClock{};
};

// The endless block, marking the reader thread's clock.
class ClockedDevice : public zolt_test::FakeRadarDevice {
public:
    int ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override {
        readerClock.Mark();
        return FakeRadarDevice::ReadData(buf, len, timeoutMs, waitFull);
    }
    ThreadClock readerClock;
};

class CountingNode : public CBaseDataFollowPushOutput {
public:
    void ProcessData(tagDATAFOLLOWBUFFER* item) override {
        writerClock.Mark();
        mBytes += item->GetLength();
        if (mBytes < mTarget.load(std::memory_order_relaxed)) return;
        std::lock_guard<std::mutex> guard(mMutex);
        mReached = true;
        mChanged.notify_one();
    }

    void WaitForMore(uint64_t bytes) {
        std::unique_lock<std::mutex> lock(mMutex);
        mReached = false;
        mTarget.store(mBytesSeenByWaiter += bytes, std::memory_order_relaxed);
        mChanged.wait(lock, [this] { return mReached; });
        mTarget.store(kNever, std::memory_order_relaxed);
    }

    ThreadClock writerClock;

private:
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    uint64_t mBytes = 0;  // writer thread only
    uint64_t mBytesSeenByWaiter = 0;
    std::atomic<uint64_t> mTarget{kNever};
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mReached = false;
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
    ClockedDevice device;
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
    sink.WaitForMore(kBlock);  // both threads running and known
    double readerCpu = 0.0;
    double writerCpu = 0.0;
    for (auto _ : state) {
        const double reader = device.readerClock.Seconds();
        const double writer = sink.writerClock.Seconds();
        sink.WaitForMore(kBytesPerIteration);
        readerCpu += device.readerClock.Seconds() - reader;
        writerCpu += sink.writerClock.Seconds() - writer;
    }
    source.Stop();
    const double bytes = static_cast<double>(state.iterations() * kBytesPerIteration);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    const double blocks = bytes / kBlock;
    state.counters["reader_us_per_block"] = readerCpu / blocks * 1e6;
    state.counters["writer_us_per_block"] = writerCpu / blocks * 1e6;
    state.counters["bytes_per_reader_cpu_second"] =
        benchmark::Counter(readerCpu > 0.0 ? bytes / readerCpu : 0.0, benchmark::Counter::kDefaults,
                           benchmark::Counter::kIs1024);
}

// The device's copy alone: 64 KiB blocks copied into a rotating set of blocks, as the source's
// reader gets a fresh block for every read.
void BM_Memcpy64KiBBlocksBaseline(benchmark::State& state) {
    const std::vector<uint8_t> from = PatternBlock();
    std::vector<std::vector<uint8_t>> to(16, std::vector<uint8_t>(kBlock));
    size_t next = 0;
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        for (uint64_t done = 0; done < kBytesPerIteration; done += kBlock) {
            std::vector<uint8_t>& block = to[next++ % to.size()];
            std::memcpy(block.data(), from.data(), kBlock);
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double bytes = static_cast<double>(state.iterations() * kBytesPerIteration);
    state.counters["us_per_block"] = cpu / (bytes / kBlock) * 1e6;
    state.counters["bytes_per_cpu_second"] =
        benchmark::Counter(cpu > 0.0 ? bytes / cpu : 0.0, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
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
