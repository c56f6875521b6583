#include "common/base/CDelayPostMsgEngine.h"

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/WindowMessage.h"
#include "common/platform/thread_posix.h"

namespace {
constexpr unsigned int kAnyMessage = 0xFFFFFFFFu;
constexpr unsigned int kNothingQueued = 0xFFFFFFFFu;
// Due times further than half the tick range would read as past.
constexpr unsigned int kMaxDelayMs = 0x7FFFFFFFu;
constexpr int kStackSize = 0x400000;

// Signed distance from now to due: <= 0 means due, across the tick's wrap too.
int32_t TicksUntil(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now); }
}  // namespace

struct CDelayPostMsgEngine::DelayMsg {
    uint32_t due;
    HWND owner;
    HWND target;
    unsigned int message;
    uint64_t wParam;
    int64_t lParam;
    IDelayMSGPostCallback* callback;
    uint64_t userData;
};

CDelayPostMsgEngine::CDelayPostMsgEngine() : mNeedStop(0), mWakeEvent(nullptr, 0) {}

CDelayPostMsgEngine::~CDelayPostMsgEngine() {
    Stop();
    // A stop asked by a callback leaves the worker for the next Stop: that was this one, but
    // only if it did not run on the worker itself.
    FreeAll();
}

void CDelayPostMsgEngine::Start() {
    if (mThread.GetThreadHandle() != nullptr && PlatformCurrentThread() == mThread.GetThreadHandle()) {
        DbgOutputA(DBG_LEVEL_WARNING, "CDelayPostMsgEngine::Start refused on the DelayMsg thread\r\n");
        return;
    }
    // A worker told to stop by its own callback may still be leaving: wait for it first, or
    // StartThread would take it for a running one.
    if (mNeedStop.load()) mThread.StopThread();
    mWakeEvent.Reset();
    mNeedStop = 0;
    mThread.StartThread("DelayMsg", this, 0, 0, kStackSize, 0);
}

void CDelayPostMsgEngine::Stop() {
    mNeedStop = 1;
    mWakeEvent.Set();
    if (mThread.GetThreadHandle() != nullptr && PlatformCurrentThread() == mThread.GetThreadHandle()) {
        // Waiting here would wait for this very thread; the worker discards the queue as it leaves.
        DbgOutputA(DBG_LEVEL_WARNING,
                   "CDelayPostMsgEngine::Stop called on the DelayMsg thread, it ends after this pass\r\n");
        return;
    }
    mThread.StopThread();
    FreeAll();
}

void CDelayPostMsgEngine::FreeAll() {
    CAutoBaseLock guard(&mLock);
    while (!mMsgList.IsEmpty()) delete static_cast<DelayMsg*>(const_cast<void*>(mMsgList.DeleteHead()));
}

void CDelayPostMsgEngine::DelayPostMsg(unsigned int delayMs, HWND owner, HWND target, unsigned int message,
                                       uint64_t wParam, int64_t lParam, IDelayMSGPostCallback* callback,
                                       uint64_t userData) {
    auto* msg = new DelayMsg{0, owner, target, message, wParam, lParam, callback, userData};
    {
        CAutoBaseLock guard(&mLock);
        msg->due = MS_GetTime() + (delayMs > kMaxDelayMs ? kMaxDelayMs : delayMs);
        mMsgList.AddData(msg);
    }
    mWakeEvent.Set();
}

template <typename Match>
void CDelayPostMsgEngine::RemoveMatching(Match match, int purge) {
    CAutoBaseLock guard(&mLock);
    for (int i = 0; i < mMsgList.GetCount();) {
        auto* msg = static_cast<DelayMsg*>(const_cast<void*>(mMsgList.GetAt(i)));
        if (!match(*msg)) {
            ++i;
            continue;
        }
        mMsgList.DeleteAt(i, 1);
        if (purge) {
            MSG posted;
            while (PeekMessageW(&posted, msg->target, msg->message, msg->message, PM_REMOVE)) {
            }
        }
        delete msg;
    }
}

void CDelayPostMsgEngine::RemoveDelayPostMsg(HWND owner, HWND target, unsigned int message, int purge) {
    RemoveMatching(
        [&](const DelayMsg& msg) {
            return msg.owner == owner && msg.target == target &&
                   (message == kAnyMessage || msg.message == message);
        },
        purge);
}

void CDelayPostMsgEngine::RemoveAllDelayPostMsg(unsigned int message, int purge) {
    RemoveMatching([&](const DelayMsg& msg) { return message == kAnyMessage || msg.message == message; },
                   purge);
}

CDelayPostMsgEngine::DelayMsg* CDelayPostMsgEngine::TakeDue(uint32_t now) {
    for (int i = 0; i < mMsgList.GetCount(); ++i) {
        auto* msg = static_cast<DelayMsg*>(const_cast<void*>(mMsgList.GetAt(i)));
        if (TicksUntil(msg->due, now) <= 0) {
            mMsgList.DeleteAt(i, 1);
            return msg;
        }
    }
    return nullptr;
}

int CDelayPostMsgEngine::ThreadLoop(uint64_t) {
    while (!mNeedStop.load()) {
        {
            CAutoBaseLock guard(&mLock);
            // Each due message leaves the queue before it is posted and the scan starts again
            // after every callback: a callback may queue or remove messages meanwhile.
            while (!mNeedStop.load()) {
                DelayMsg* msg = TakeDue(MS_GetTime());
                if (msg == nullptr) break;
                PostMessageW(msg->target, msg->message, msg->wParam, msg->lParam);
                if (msg->callback != nullptr)
                    msg->callback->OnDelayMsgPosted(msg->owner, msg->target, msg->message, msg->wParam,
                                                    msg->lParam, msg->userData);
                delete msg;
            }
        }
        if (mNeedStop.load()) break;
        const uint32_t now = MS_GetTime();
        uint64_t waitMs = 0xFFFFFFFFu;  // nothing queued: until woken
        {
            CAutoBaseLock guard(&mLock);
            if (!mMsgList.IsEmpty()) {
                const int32_t left = TicksUntil(UpdateNextPostTime(), now);
                waitMs = left > 0 ? static_cast<uint64_t>(left) : 0;
            }
        }
        if (waitMs > 0) mWakeEvent.Wait(waitMs);
    }
    // Asked to stop: nothing queued is posted any more.
    FreeAll();
    return 0;
}

unsigned int CDelayPostMsgEngine::UpdateNextPostTime() {
    CAutoBaseLock guard(&mLock);
    if (mMsgList.IsEmpty()) return kNothingQueued;
    const uint32_t now = MS_GetTime();
    uint32_t earliest = 0;
    bool first = true;
    for (int i = 0; i < mMsgList.GetCount(); ++i) {
        const uint32_t due = static_cast<const DelayMsg*>(mMsgList.GetAt(i))->due;
        if (first || TicksUntil(due, now) < TicksUntil(earliest, now)) earliest = due;
        first = false;
    }
    return earliest;
}
