#pragma once
// A host vital-sign filter under a started pipeline root, with a recording listener from the
// start unless told otherwise; planes are pushed as the data filter would push them.
#include <cstdint>
#include <cstring>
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
    bool mStopped = false;
};

}  // namespace zolt_test
