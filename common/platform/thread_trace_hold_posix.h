#pragma once
// The ptrace steps that hold one thread still and let it go again, for whichever process does the
// tracing (the walking process itself, or a helper process it starts for the walk). They call the
// kernel and nothing else: no allocation and no lock, so that a helper copied from a threaded
// process may run them.
#include <cstdint>

#include "common/platform/thread_registers_posix.h"

struct PlatformTraceHold {
    int threadId = 0;
    bool exitIsParents = false;  // the tracing process started this thread's process: it reaps it
    bool attached = false;
    bool stopped = false;
    int pendingSignal = 0;  // a signal that came meanwhile, handed back on release
};

// Whether the thread is the main thread of a process that this process started.
bool PlatformIsOwnChild(int threadId);
// Whether the process was started by this process or by one of its descendants.
bool PlatformDescendsFromThisProcess(int processId);

// Seizes the thread, interrupts it and waits at most timeoutMs for the stop; 0 once stopped with
// its registers read, else the errno of the failing step (ESRCH: it ended, ETIMEDOUT: no stop).
int PlatformTraceHoldStop(PlatformTraceHold& hold, uint32_t timeoutMs, PlatformRegisters* registers);

// Detaches, handing back the pending signal. A thread that ended while held leaves its exit where
// it belongs: with its parent when that is the tracing process, else handed on to it.
void PlatformTraceHoldRelease(PlatformTraceHold& hold);
