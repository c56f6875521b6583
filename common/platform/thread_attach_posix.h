#pragma once
// One thread of another process held still under ptrace for the length of a walk. The thread
// is interrupted (no signal is sent to it) and runs on where it was once this object is gone; a
// signal that arrived meanwhile is handed back on detach.
//
// The tracer is a short-lived helper process, not this one: every wait of this process sees what
// it would see without the walk (a tracer's threads would be handed the walk's stops by their own
// waitpid, and a traced child's exit only after the tracer let it go). The helper is started
// without an exit signal, so that only a wait with __WCLONE or __WALL sees it, and it is reaped
// before this object is gone. A thread that ends meanwhile is handed on to its parent's wait when
// the helper lets it go.
//
// Where the system lets a process trace only its own descendants (Yama ptrace_scope 1), the
// helper may not trace a process this one started (or a descendant of it); that process is then
// traced from this one, and a thread of this process that waits for it meanwhile may be handed
// the walk's stop (WIFSTOPPED): such a wait is to be repeated.
#include <cstdint>

#include "common/platform/thread_registers_posix.h"
#include "common/platform/thread_trace_hold_posix.h"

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
    // The helper's errno of the hold; with a helper started, mHelper and mRelease are set.
    int HoldFromHelper(uint32_t timeoutMs);
    void ReleaseHelper();

    PlatformTraceHold mHold;  // when traced from this process
    int mHelper = -1;         // the helper's process id
    int mRelease = -1;        // closing it tells the helper to let the thread go
    int mError = 0;
    PlatformRegisters mRegisters{};
};
