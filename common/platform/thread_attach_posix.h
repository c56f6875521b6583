#pragma once
// One thread of another process held still under ptrace for the length of a walk. The thread
// is interrupted (no signal is sent to it) and runs on where it was once this object is gone; a
// signal that arrived meanwhile is handed back on detach. A thread that ends meanwhile leaves its
// exit status where it belongs: with a parent that is this process, for the parent's own wait.
#include <cstdint>

#include "common/platform/thread_registers_posix.h"

class PlatformStoppedThread {
public:
    // Waits at most timeoutMs for the stop.
    PlatformStoppedThread(int processId, int threadId, uint32_t timeoutMs);
    ~PlatformStoppedThread();
    PlatformStoppedThread(const PlatformStoppedThread&) = delete;
    PlatformStoppedThread& operator=(const PlatformStoppedThread&) = delete;

    // 0 once stopped with its registers read; else the errno of the failing step: EPERM (ptrace
    // not permitted, another user, already traced), ESRCH (no such thread in the process),
    // ETIMEDOUT (no stop in time).
    int Error() const { return mError; }
    const PlatformRegisters& Registers() const { return mRegisters; }

private:
    // The thread ended while attached: its exit is left for its parent, or handed on to it.
    void PassOnExit();

    int mThreadId;
    bool mExitIsParents = false;  // a process this process started: its parent reaps it
    bool mAttached = false;
    bool mStopped = false;
    int mPendingSignal = 0;
    int mError = 0;
    PlatformRegisters mRegisters{};
};
