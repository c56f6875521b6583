// The process-filter frame: 8 KiB planes through four queues (the MTT row) with an empty
// ProcessFrame, next to memcpy of the same blocks into the same work buffers. Goals: bytes per
// second at least 0.5 of memcpy's, and under 5 us of overhead per plane (ns_per_plane of the
// frame minus that of memcpy, same run).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "common/base/CBaseStringA.h"
#include "dataprocess/processing/CRadarProcessFilter.h"

namespace {

constexpr int kSamples = 64;
constexpr int kChirps = 64;
constexpr size_t kPlaneBytes = kSamples * kChirps * 2;  // 8 KiB
constexpr int kQueues = 4;
constexpr int kFramesPerRound = 256;  // 8 MiB a round: beyond the caches, as fresh decoder blocks are


class EmptyProcessFilter : public CRadarProcessFilter {
public:
    EmptyProcessFilter() : CRadarProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MTT)) {}
    ~EmptyProcessFilter() override { StopBeforeDestruction(); }
    void WaitFor(int64_t frames) {
        std::unique_lock<std::mutex> lock(mMutex);
        mTarget = frames;
        mDone.wait(lock, [&] { return mFrames.load() >= frames; });
    }

protected:
    // Wakes the waiting benchmark thread only at its target, not once per frame.
    void ProcessFrame(int64_t, int16_t* const*) override {
        if (++mFrames < mTarget.load()) return;
        std::lock_guard<std::mutex> lock(mMutex);
        mDone.notify_one();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    std::atomic<int64_t> mFrames{0};
    std::atomic<int64_t> mTarget{0};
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

// The baseline: the same blocks of a round copied into four work buffers, frame by frame.
void BM_Memcpy_SamePlanes(benchmark::State& state) {
    std::vector<tagDATAFOLLOWBUFFER> round = MakeRound(1, 1);
    std::vector<std::vector<int16_t>> work(kQueues, std::vector<int16_t>(kPlaneBytes / 2));
    double seconds = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (size_t i = 0; i < round.size(); ++i) {
            std::memcpy(work[i % kQueues].data(), round[i].data->GetBuffer(), kPlaneBytes);
            benchmark::DoNotOptimize(work[i % kQueues].data());
            benchmark::ClobberMemory();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const double planes = static_cast<double>(state.iterations()) * kFramesPerRound * kQueues;
    state.SetBytesProcessed(static_cast<int64_t>(planes * kPlaneBytes));
    state.counters["ns_per_plane"] = seconds * 1e9 / planes;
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
    // CPU of the process thread, read before the stop ends it: on a busy machine the wall time
    // mostly measures the scheduler, the CPU time what the frame costs.
    CBaseStringA info;
    filter.GetPerformanceInfo(&info);
    double threadSeconds = 0.0;
    const char* time = std::strstr(info.GetString(), "time=");
    if (time != nullptr) threadSeconds = std::atof(time + 5);
    filter.PrepareStop();
    filter.FinishStop();
    const double planes = static_cast<double>(frames) * kQueues;
    state.SetBytesProcessed(static_cast<int64_t>(planes * kPlaneBytes));
    state.counters["ns_per_plane"] = seconds * 1e9 / planes;
    state.counters["process_thread_cpu_ns_per_plane"] = threadSeconds * 1e9 / planes;
}

}  // namespace

BENCHMARK(BM_Memcpy_SamePlanes)->UseRealTime();
BENCHMARK(BM_ProcessFrame_FourQueues)->UseRealTime();
