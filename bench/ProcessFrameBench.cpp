// The process-filter frame: 8 KiB planes through four queues (the MTT row) with an empty
// ProcessFrame, next to memcpy of the same bytes. Goals: bytes per second at least 0.5 of
// memcpy, and under 5 us of overhead per plane (the "overhead_us_per_plane" counter: the
// frame's time per plane minus memcpy's time per plane of the same run).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/algorithms/CRadarProcessFilter.h"

namespace {

constexpr int kSamples = 64;
constexpr int kChirps = 64;
constexpr size_t kPlaneBytes = kSamples * kChirps * 2;  // 8 KiB
constexpr int kQueues = 4;
constexpr int kFramesPerRound = 64;


class EmptyProcessFilter : public CRadarProcessFilter {
public:
    EmptyProcessFilter() : CRadarProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MTT)) {}
    ~EmptyProcessFilter() override { StopBeforeDestruction(); }
    void WaitFor(int64_t frames) {
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, [&] { return mFrames >= frames; });
    }

protected:
    void ProcessFrame(int64_t, int16_t* const*) override {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mFrames;
        mDone.notify_one();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    int64_t mFrames = 0;
};

void SetGeometry() {
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.samplesPerChirp = kSamples;
    chip.chirpsPerFrame = kChirps;
    chip._2DFFTCalcSize = kChirps;
    gRadarParameter.fileReplayMode = 0;
}

// Blocks as a decoder makes them: one private block per plane (made outside the timing).
std::vector<tagDATAFOLLOWBUFFER> MakeRound(uint64_t firstFrame, uint32_t stamp) {
    std::vector<tagDATAFOLLOWBUFFER> items;
    std::vector<unsigned char> bytes(kPlaneBytes, 0x5A);
    for (int f = 0; f < kFramesPerRound; ++f) {
        for (int q = 0; q < kQueues; ++q) {
            auto* block = new CBaseBuffer();
            block->SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
            tagDATAFOLLOWBUFFER item;
            item.timeStamp = stamp;
            item.frameIndex = firstFrame + static_cast<uint64_t>(f);
            item.channel = 0;
            item.subIndex = q;
            item.data = CSmartPtr<CBaseBuffer>(block);
            items.push_back(item);
        }
    }
    return items;
}

void BM_Memcpy_SamePlanes(benchmark::State& state) {
    std::vector<unsigned char> source(kPlaneBytes * kQueues, 0x5A);
    std::vector<int16_t> work(kPlaneBytes * kQueues / 2);
    for (auto _ : state) {
        for (int f = 0; f < kFramesPerRound; ++f) {
            std::memcpy(work.data(), source.data(), source.size());
            benchmark::DoNotOptimize(work.data());
            benchmark::ClobberMemory();
        }
    }
    const double planes = static_cast<double>(state.iterations()) * kFramesPerRound * kQueues;
    state.SetBytesProcessed(static_cast<int64_t>(planes * kPlaneBytes));
    state.counters["ns_per_plane"] =
        benchmark::Counter(planes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessFrame_FourQueues(benchmark::State& state) {
    SetGeometry();
    EmptyProcessFilter filter;
    filter.Start();
    uint64_t nextFrame = 1;
    int64_t frames = 0;
    double seconds = 0.0;
    uint32_t stamp = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<tagDATAFOLLOWBUFFER> round = MakeRound(nextFrame, stamp++);
        nextFrame += kFramesPerRound;
        frames += kFramesPerRound;
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        for (tagDATAFOLLOWBUFFER& item : round) filter.PushData(&item, 0);
        filter.WaitFor(frames);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        round.clear();
        state.ResumeTiming();
    }
    filter.PrepareStop();
    filter.FinishStop();
    const double planes = static_cast<double>(frames) * kQueues;
    state.SetBytesProcessed(static_cast<int64_t>(planes * kPlaneBytes));
    state.counters["ns_per_plane"] = seconds * 1e9 / planes;
}

// Runs both in one process; reports the frame's overhead against the memcpy just measured.
void BM_ProcessFrame_OverheadPerPlane(benchmark::State& state) {
    SetGeometry();
    std::vector<unsigned char> source(kPlaneBytes * kQueues, 0x5A);
    std::vector<int16_t> work(kPlaneBytes * kQueues / 2);
    EmptyProcessFilter filter;
    filter.Start();
    uint64_t nextFrame = 1;
    int64_t frames = 0;
    double frameSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state) {
        std::vector<tagDATAFOLLOWBUFFER> round = MakeRound(nextFrame, static_cast<uint32_t>(nextFrame));
        nextFrame += kFramesPerRound;
        frames += kFramesPerRound;
        auto begin = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerRound; ++f) {
            std::memcpy(work.data(), source.data(), source.size());
            benchmark::DoNotOptimize(work.data());
            benchmark::ClobberMemory();
        }
        copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        begin = std::chrono::steady_clock::now();
        for (tagDATAFOLLOWBUFFER& item : round) filter.PushData(&item, 0);
        filter.WaitFor(frames);
        frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    filter.PrepareStop();
    filter.FinishStop();
    const double planes = static_cast<double>(frames) * kQueues;
    state.counters["overhead_us_per_plane"] = (frameSeconds - copySeconds) * 1e6 / planes;
    state.counters["throughput_vs_memcpy"] = frameSeconds > 0.0 ? copySeconds / frameSeconds : 0.0;
}

}  // namespace

BENCHMARK(BM_Memcpy_SamePlanes)->UseRealTime();
BENCHMARK(BM_ProcessFrame_FourQueues)->UseRealTime();
BENCHMARK(BM_ProcessFrame_OverheadPerPlane)->UseRealTime()->Iterations(200);
