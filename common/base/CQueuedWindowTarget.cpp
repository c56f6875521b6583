/*
 * Posting threads append to a mutex-guarded deque and signal a condition variable; readers remove
 * either the oldest message, waiting for it, or the first one with a given number.
 */
#include "common/base/CQueuedWindowTarget.h"

#include <chrono>

CQueuedWindowTarget::CQueuedWindowTarget() : mHwnd(nullptr) { mHwnd = RegisterWindowTarget(this); }

CQueuedWindowTarget::~CQueuedWindowTarget() { UnregisterWindowTarget(mHwnd); }

bool CQueuedWindowTarget::PostTargetMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mQueue.push_back(MSG{hwnd, message, wParam, lParam});
    }
    // Signalled after the guard's scope has closed, so a woken waiter need not block on mLock
    // again.
    mArrived.notify_all();
    return true;
}

bool CQueuedWindowTarget::TakeTargetMessage(UINT message, MSG* out) {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
        if (it->message != message) continue;
        // A null out still removes the message.
        if (out != nullptr) *out = *it;
        mQueue.erase(it);
        return true;
    }
    return false;
}

bool CQueuedWindowTarget::WaitMessage(uint32_t milliseconds, MSG* out) {
    std::unique_lock<std::mutex> guard(mLock);
    // The predicate returns at once for a message already queued and keeps waiting after a wake-up
    // that finds the queue empty.
    if (!mArrived.wait_for(guard, std::chrono::milliseconds(milliseconds),
                           [this] { return !mQueue.empty(); }))
        return false;
    if (out != nullptr) *out = mQueue.front();
    mQueue.pop_front();
    return true;
}

int CQueuedWindowTarget::GetCount() {
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mQueue.size());
}
