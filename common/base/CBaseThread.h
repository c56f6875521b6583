#pragma once
// A named worker thread that calls IThreadFuncInterface::ThreadLoop until the body returns 0 or
// a stop is asked. Between passes the thread passes a run gate (pause and resume).
#include <atomic>
#include <cstdint>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

struct PlatformThread;

class ZOLT_COMMON_API CBaseThread {
public:
    CBaseThread();
    // Stops and joins the thread. Called from the thread's own ThreadLoop it lets the thread go
    // instead: the thread ends after that pass without touching this object again.
    virtual ~CBaseThread();
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;

    // 1 when a thread runs afterwards (a running thread is left alone, its arguments ignored),
    // 0 when none could be made (also for a null body). priority: 0 is normal; other values
    // are ignored here. stackSize: bytes, rounded up to the platform minimum and whole pages;
    // 0 or negative keeps the default. The name is kept up to 127 characters (the OS sees 15).
    int StartThread(const char* name, IThreadFuncInterface* body, uint64_t value, int priority, int stackSize,
                    int autoDetach);
    // Asks the thread to stop and waits until it has ended. From the thread itself it only asks.
    void StopThread();
    // Cancels the thread. It only ends a thread blocked in a wait or a sleep (a cancellation
    // point); one that reaches none in time is let go with a warning.
    void StopThreadImmediate();
    void PauseThread();
    void ResumeThread();
    int IsThreadExit();
    int IsThreadNeedExit();
    HANDLE GetThreadHandle();
    const char* GetThreadName();

private:
    static void ThreadEntry(void* self);
    void WrapThreadFunc();
    bool IsOwnThread() const;
    void AskStopFromOwnThread(const char* operation);

    CBaseLock mLock;
    std::atomic<int> mThreadNeedExit;
    IThreadFuncInterface* mpThreadFunc;
    uint64_t mThreadValue;
    CBaseEvent mRunEvent;
    std::atomic<int> mThreadExit;
    int mAutoDetach;
    std::atomic<PlatformThread*> mhThread;
    std::atomic<uint32_t> mThreadID;
    char mThreadName[128];
};

// Processor time of a running thread in milliseconds (kernel and user mode). 0 with both
// outputs 0 for a null, unknown, closed or ended thread.
ZOLT_COMMON_CAPI int GetThreadRunTimeInfoIn_Win32(HANDLE thread, uint64_t* kernelMs, uint64_t* userMs);
