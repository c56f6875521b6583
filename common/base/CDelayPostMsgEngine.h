#pragma once
// Posts window messages after a delay from one worker thread ("DelayMsg"). Due times are
// millisecond ticks compared by signed difference, so a delay may cross the tick's wrap;
// delays are capped at 2^31 - 1 ms.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseThread.h"
#include "common/base/CPtrListCtrl.h"
#include "common/base/IDelayMSGPostCallback.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CDelayPostMsgEngine : public IThreadFuncInterface {
public:
    CDelayPostMsgEngine();
    ~CDelayPostMsgEngine() override;
    CDelayPostMsgEngine(const CDelayPostMsgEngine&) = delete;
    CDelayPostMsgEngine& operator=(const CDelayPostMsgEngine&) = delete;

    void Start();
    // Discards every queued message unposted. From a callback (the "DelayMsg" thread) it only
    // asks the worker to end; the next Start, Stop or the destructor waits for it.
    void Stop();
    void DelayPostMsg(unsigned int delayMs, HWND owner, HWND target, unsigned int message, uint64_t wParam,
                      int64_t lParam, IDelayMSGPostCallback* callback, uint64_t userData);
    // message 0xFFFFFFFF matches every message. With purge, copies already posted to the target
    // are taken back too, from targets owned by the calling thread only.
    void RemoveDelayPostMsg(HWND owner, HWND target, unsigned int message, int purge);
    void RemoveAllDelayPostMsg(unsigned int message, int purge);
    int ThreadLoop(uint64_t value) override;
    // The earliest due tick, 0xFFFFFFFF when nothing is queued.
    unsigned int UpdateNextPostTime();

private:
    struct DelayMsg;
    template <typename Match>
    void RemoveMatching(Match match, int purge);
    // Unlinks the first queued message that is due at `now`; null when none is.
    DelayMsg* TakeDue(uint32_t now);
    void FreeAll();

    std::atomic<int> mNeedStop;
    CBaseLock mLock;
    CBaseEvent mWakeEvent;
    CBaseThread mThread;
    CPtrListCtrl mMsgList;
};
