#pragma once
// A window without a window system: a FIFO of posted messages that the owner thread drains,
// with a wait for the next message. Registered for the constructing thread, unregistered when
// destroyed.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "common/base/WindowMessage.h"

class ZOLT_COMMON_API CQueuedWindowTarget : public IWindowMessageTarget {
public:
    CQueuedWindowTarget();
    ~CQueuedWindowTarget() override;
    CQueuedWindowTarget(const CQueuedWindowTarget&) = delete;
    CQueuedWindowTarget& operator=(const CQueuedWindowTarget&) = delete;

    HWND GetHwnd() const { return mHwnd; }
    bool PostTargetMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool TakeTargetMessage(UINT message, MSG* out) override;
    // Takes the oldest message, waiting up to the milliseconds for one; false on time-out.
    bool WaitMessage(uint32_t milliseconds, MSG* out);
    int GetCount();

private:
    std::mutex mLock;
    std::condition_variable mArrived;
    std::deque<MSG> mQueue;
    HWND mHwnd;
};
