#pragma once
// Return-address stacks of this process's threads. The calling thread walks its own stack; any
// other thread is asked through a real-time signal whose handler walks the interrupted stack
// into one preallocated slot. Nothing is suspended: a thread that does not answer in time (it
// blocks the signal, or is stopped) is reported as unreadable.
#include <cstdint>
#include <vector>

// The signal used to ask other threads: SIGRTMIN plus this offset.
constexpr int kPlatformStackSignalOffset = 6;
int PlatformStackSignal();

// The calling thread's stack, innermost first, without this function's frame and the `skip`
// frames of its callers.
void PlatformCaptureOwnStack(std::vector<uint64_t>& frames, int skip);

// Another thread's stack, innermost first; the first address is the interrupted instruction
// itself, the others are return addresses. 0, else ESRCH when no such thread is in this process
// (it never was, or it ended), ETIMEDOUT when it did not answer within timeoutMs, ENOSYS when
// the signal could not be taken.
int PlatformCaptureThreadStack(int threadId, std::vector<uint64_t>& frames, uint32_t timeoutMs);

// Kernel ids of the process's threads, ascending (/proc/self/task).
std::vector<int> PlatformListThreads();

// Scheduling priority and nice value of a thread of this process (/proc stat fields 18, 19).
bool PlatformThreadPriorities(int threadId, int* priority, int* nice);

// Reads another process's memory (process_vm_readv); false when nothing could be read.
bool PlatformReadProcessMemory(int processId, uint64_t address, void* buffer, uint32_t size,
                               uint32_t* bytesRead);
