/*
 * Records what the base filter hands to ProcessFrame so that a test on another thread can wait for
 * it and compare it. The base calls the overrides; each processed frame is appended to a list
 * under one mutex, waiters are woken, and then the optional hook runs. The same mutex guards the
 * state counters and the hook.
 */
#include "tests/processing/ProcessFrameTestFilter.h"

#include <chrono>

namespace zolt_test {

ProcessFrameTestFilter::ProcessFrameTestFilter(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& row)
    : CRadarProcessFilter(row) {}

ProcessFrameTestFilter::ProcessFrameTestFilter(eRADAR_PROCESS_FILTER_KIND kind)
    : CRadarProcessFilter(GetRadarProcessFilterDescriptor(kind)) {}

// Called here because the overrides and members no longer exist once the base destructor runs.
ProcessFrameTestFilter::~ProcessFrameTestFilter() { StopBeforeDestruction(); }

void ProcessFrameTestFilter::SetFrameHook(std::function<void(int64_t)> hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHook = std::move(hook);
}

bool ProcessFrameTestFilter::WaitForFrames(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    // The count is of frames held since the last ClearFrames, and a count already reached returns
    // true at once.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mFrames.size() >= count; });
}

std::vector<ProcessFrameTestFilter::Frame> ProcessFrameTestFilter::Frames() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFrames;
}

size_t ProcessFrameTestFilter::FrameCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFrames.size();
}

void ProcessFrameTestFilter::ClearFrames() {
    std::lock_guard<std::mutex> lock(mMutex);
    mFrames.clear();
}

int ProcessFrameTestFilter::StatesCreated() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCreated;
}

int ProcessFrameTestFilter::StatesFreed() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFreed;
}

void ProcessFrameTestFilter::OnCreateAlgorithmState() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCreated;
}

void ProcessFrameTestFilter::OnFreeAlgorithmState() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mFreed;
}

void ProcessFrameTestFilter::ProcessFrame(int64_t frameNumber, int16_t* const* planes) {
    Frame frame;
    frame.number = frameNumber;
    const size_t bytes = static_cast<size_t>(GetPopSize());
    for (int q = 0; q < GetUsedQueueCount(); ++q) {
        frame.frameIndex.push_back(GetWorkFrameIndex(q));
        const auto* first = reinterpret_cast<const uint8_t*>(planes[q]);
        // The bytes are copied, so a record doesn't depend on the work buffers after this call.
        frame.bytes.emplace_back(first, first + bytes);
    }
    std::function<void(int64_t)> hook;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFrames.push_back(std::move(frame));
        hook = mHook;
    }
    mChanged.notify_all();
    // The copied hook runs without the mutex: it may block for long while the test thread still
    // calls WaitForFrames or Frames.
    if (hook) hook(frameNumber);
}

}  // namespace zolt_test
