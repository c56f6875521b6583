#pragma once
// Worker threads on pthreads. A thread is known by an opaque record that stays registered until
// it is joined, or until it ends after a detach, so that a stale handle is recognised without
// touching freed memory.
#include <cstdint>

struct PlatformThread;

typedef void (*PlatformThreadEntry)(void* arg);

// Starts entry(arg) on a new thread and returns once the thread knows its kernel id (*threadId).
// stackSize <= 0 keeps the default; others are rounded up to the minimum and to whole pages.
// The OS name gets the first 15 bytes of name. Null when the thread cannot be created.
PlatformThread* PlatformCreateThread(PlatformThreadEntry entry, void* arg, const char* name, int stackSize,
                                     uint32_t* threadId);

// A small serial number of the record, for traces (never the pointer).
uint32_t PlatformThreadSerial(const PlatformThread* thread);

// The record of the calling thread, null for threads not started here.
PlatformThread* PlatformCurrentThread();

// True once the calling thread's owner has let it go (detached with orphan set): the thread
// must no longer touch the object that started it.
bool PlatformCurrentThreadOrphaned();

// Waits for the thread to end and releases the record.
void PlatformJoinThread(PlatformThread* thread);

// Lets the thread release its own record when it ends.
void PlatformDetachThread(PlatformThread* thread, bool orphan);

// Cancels the thread (deferred: it ends at its next cancellation point, a wait or a sleep) and
// waits up to waitMs for it. True when it ended; otherwise it is detached as an orphan.
bool PlatformTerminateThread(PlatformThread* thread, uint32_t waitMs);

// Kernel and user time of a registered thread that has not ended, in milliseconds.
bool PlatformGetThreadTimes(const void* handle, uint64_t* kernelMs, uint64_t* userMs);
