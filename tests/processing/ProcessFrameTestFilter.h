#pragma once
// A process filter for tests: any row of the family table, with a ProcessFrame that records
// what the frame hands it (processed count, the frame index behind each work buffer, the bytes)
// and runs an optional hook (a slow frame, burnt CPU, a gate).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter.h"

namespace zolt_test {

class ProcessFrameTestFilter : public CRadarProcessFilter {
public:
    struct Frame {
        int64_t number;
        std::vector<uint64_t> frameIndex;          // per queue
        std::vector<std::vector<uint8_t>> bytes;  // per queue
    };

    explicit ProcessFrameTestFilter(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& row);
    explicit ProcessFrameTestFilter(eRADAR_PROCESS_FILTER_KIND kind);
    ~ProcessFrameTestFilter() override;

    // Runs inside ProcessFrame, after the frame is recorded.
    void SetFrameHook(std::function<void(int64_t frameNumber)> hook);
    bool WaitForFrames(size_t count, int timeoutMs = 20000);
    std::vector<Frame> Frames();
    size_t FrameCount();
    void ClearFrames();
    int StatesCreated();
    int StatesFreed();
    // Makes OnComputeDerivedValues report this key as failing (null: none).
    void SetFailingDerivedKey(const char* key) { mFailingKey = key; }

    using CRadarProcessFilter::OnStop;

protected:
    const char* OnComputeDerivedValues() override { return mFailingKey; }
    void OnCreateAlgorithmState() override;
    void OnFreeAlgorithmState() override;
    void ProcessFrame(int64_t frameNumber, int16_t* const* planes) override;

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Frame> mFrames;
    std::function<void(int64_t)> mHook;
    int mCreated = 0;
    int mFreed = 0;
    const char* mFailingKey = nullptr;
};

}  // namespace zolt_test
