#pragma once
// Manual- or auto-reset event whose signal changes run under a CBaseLock (its own or the caller's).
#include <atomic>
#include <cstdint>

#include "common/base/CBaseLock.h"
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

struct PlatformEvent;

class ZOLT_COMMON_API CBaseEvent {
public:
    explicit CBaseEvent(CBaseLock* lock = nullptr, int manualReset = 0);
    virtual ~CBaseEvent();
    CBaseEvent(const CBaseEvent&) = delete;
    CBaseEvent& operator=(const CBaseEvent&) = delete;

    void Set();
    void Reset();
    int Wait();
    // Milliseconds; 0xFFFFFFFF or more waits without limit. 1 when signalled, 0 on time-out.
    int Wait(uint64_t milliseconds);
    int WaitUS(uint64_t microseconds);
    int IsWaiting();

private:
    friend ZOLT_COMMON_API DWORD WaitMultiEvent(DWORD, CBaseEvent**, int, DWORD);
    int WaitPlatform(DWORD milliseconds);

    std::atomic<int> mWaiting;
    PlatformEvent* mhEvent;
    CBaseLock* mpLock;
    int mIsExternalLock;
};

// Waits for one (waitAll 0) or all of the events; returns the index of the signalled event
// (WAIT_OBJECT_0 + i), WAIT_TIMEOUT (258) or WAIT_FAILED (0xFFFFFFFF).
ZOLT_COMMON_API DWORD WaitMultiEvent(DWORD count, CBaseEvent** events, int waitAll, DWORD milliseconds);
