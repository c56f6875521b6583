#pragma once
// A host vital-sign filter under a started pipeline root, with a recording listener from the
// start unless told otherwise; planes are pushed as the data filter would push them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/PipelineTestKit.h"
#include "tests/support/ResultListenerFakes.h"

namespace zolt_test {

template <class TFilter>
class VitalSignFilterRig {
public:
    explicit VitalSignFilterRig(bool listen = true) {
        if (listen) filter.AddVitalSignListener(&listener, 0x7154);
        root.AddOutput(&filter);
        root.Start();
    }
    ~VitalSignFilterRig() { Stop(); }

    // Planes of one chunk in queue order (channel 0, sub index 0, 1, ...), count samples each.
    void PushPlanes(uint64_t frame, const int16_t* const* planes, int planeCount, size_t count) {
        // Live, the root throws away a queue that spans half a second: chunks go in only a few
        // ahead of the filter, however slow the machine.
        if (++mPushed % kChunksAhead == 0) WaitUntil([&] { return root.HasIncompleteData() == 0; }, 10000);
        std::vector<uint8_t> bytes(count * 2);
        for (int sub = 0; sub < planeCount; ++sub) {
            std::memcpy(bytes.data(), planes[sub], bytes.size());
            root.Push(MakeItem(bytes, frame, 0, sub));
        }
    }
    // Waits until the filter has processed this many chunks since the start.
    bool WaitProcessed(int64_t count) {
        return WaitUntil([&] { return filter.GetProcessedCount() >= count; }, 60000);
    }
    void Stop() {
        if (mStopped) return;
        mStopped = true;
        StopTree(root);
    }

    VitalSignListenerFake listener;
    TFilter filter;
    TestRootNode root{"Root"};

private:
    static constexpr int kChunksAhead = 8;
    bool mStopped = false;
    int64_t mPushed = 0;
};

// A host thread that adds and removes visiting listeners of a filter while it processes, until
// stopped: once its removal has returned, a visitor must hear nothing more.
template <class TFilter>
class VitalSignListenerVisitors {
public:
    explicit VitalSignListenerVisitors(TFilter& filter)
        : mThread([this, &filter] {
              for (int round = 0; !mDone.load(); ++round) {
                  VitalSignListenerFake& visitor = mVisitors[round % 4];
                  filter.AddVitalSignListener(&visitor, static_cast<uint64_t>(round));
                  std::this_thread::yield();
                  filter.DelVitalSignListener(&visitor);
                  visitor.Clear();
                  std::this_thread::yield();
                  EXPECT_TRUE(visitor.Kinds().empty());
              }
          }) {}
    ~VitalSignListenerVisitors() { Stop(); }
    void Stop() {
        mDone = true;
        if (mThread.joinable()) mThread.join();
    }

private:
    std::atomic<bool> mDone{false};
    VitalSignListenerFake mVisitors[4];
    std::thread mThread;
};

}  // namespace zolt_test
