#include "common/platform/thread_trace_hold_posix.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
uint64_t MonotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void PauseOneMs() {
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
}

// A stop for a signal on its way (not the interrupt, whose status carries the event above the
// signal) keeps that signal to hand back on detach.
int SignalOfStop(const siginfo_t& info) { return (info.si_status >> 8) == 0 ? (info.si_status & 0x7F) : 0; }

void CopyRegisters(const user_regs_struct& regs, PlatformRegisters* out) {
    const unsigned long long ordered[kPlatformRegisterCount] = {
        regs.rax, regs.rdx, regs.rcx, regs.rbx, regs.rsi, regs.rdi, regs.rbp, regs.rsp, regs.r8,
        regs.r9,  regs.r10, regs.r11, regs.r12, regs.r13, regs.r14, regs.r15, regs.rip};
    for (int i = 0; i < kPlatformRegisterCount; ++i) out->value[i] = static_cast<uint64_t>(ordered[i]);
}

enum class ThreadEvent { none, stopped, exited, failed };

// The thread's next wait event, looked at without taking it (WNOWAIT): waitpid would reap an exit
// as well, and a tracer that is also the parent would take the exit status from the parent's
// own wait.
ThreadEvent LookAt(int threadId) {
    for (;;) {
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        if (waitid(P_PID, static_cast<id_t>(threadId), &info,
                   WEXITED | WSTOPPED | WNOHANG | WNOWAIT | __WALL) != 0) {
            if (errno == EINTR) continue;
            return ThreadEvent::failed;
        }
        if (info.si_pid == 0) return ThreadEvent::none;
        const bool exited =
            info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        return exited ? ThreadEvent::exited : ThreadEvent::stopped;
    }
}

// Takes a stop and nothing else (no WEXITED: an exit that came meanwhile stays). False when no
// stop was there any more.
bool TakeStop(int threadId, int* signal) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int result;
    do {
        result = waitid(P_PID, static_cast<id_t>(threadId), &info, WSTOPPED | WNOHANG | __WALL);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || info.si_pid != threadId) return false;
    *signal = SignalOfStop(info);
    return true;
}

// The held thread ended. The parent's own wait reaps its child. Any other ended tracee is seen by
// no one but its tracer until the tracer waits for it: that wait hands a process's exit on to its
// parent (and releases a thread), so it is taken here.
void PassOnExit(PlatformTraceHold& hold) {
    hold.attached = false;
    if (hold.exitIsParents) return;
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(hold.threadId), &info, WEXITED | WNOHANG | __WALL) != 0 &&
           errno == EINTR) {
    }
}
}  // namespace

namespace {
// The thread's process and that process's parent, from /proc; false when it is gone.
bool ReadIds(int threadId, int* groupId, int* parentId) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", threadId);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    *groupId = 0;
    *parentId = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, "Tgid:", 5) == 0) *groupId = std::atoi(line + 5);
        if (std::strncmp(line, "PPid:", 5) == 0) *parentId = std::atoi(line + 5);
    }
    std::fclose(file);
    return true;
}
}  // namespace

bool PlatformIsOwnChild(int threadId) {
    int groupId = 0;
    int parentId = 0;
    return ReadIds(threadId, &groupId, &parentId) && groupId == threadId && parentId == getpid();
}

bool PlatformDescendsFromThisProcess(int processId) {
    const int self = getpid();
    int id = processId;
    // A chain of parents ends at the first process; the bound only guards against a loop of ids
    // reused while walking up.
    for (int depth = 0; depth < 4096 && id > 1; ++depth) {
        int groupId = 0;
        int parentId = 0;
        if (!ReadIds(id, &groupId, &parentId)) return false;
        if (parentId == self) return true;
        id = parentId;
    }
    return false;
}

int PlatformTraceHoldStop(PlatformTraceHold& hold, uint32_t timeoutMs, PlatformRegisters* registers) {
    const int threadId = hold.threadId;
    // Seized, not attached: no SIGSTOP is queued that the thread would see after the walk.
    if (ptrace(PTRACE_SEIZE, threadId, nullptr, nullptr) != 0) return errno;
    hold.attached = true;
    if (ptrace(PTRACE_INTERRUPT, threadId, nullptr, nullptr) != 0) return errno;
    const uint64_t deadline = MonotonicMs() + timeoutMs;
    for (;;) {
        const ThreadEvent event = LookAt(threadId);
        if (event == ThreadEvent::exited) {
            PassOnExit(hold);
            return ESRCH;
        }
        if (event == ThreadEvent::failed) return errno;
        if (event == ThreadEvent::stopped && TakeStop(threadId, &hold.pendingSignal)) {
            hold.stopped = true;
            break;
        }
        // No stop yet, or one that a kill took away again before it was taken: look once more.
        if (event == ThreadEvent::none) {
            if (MonotonicMs() >= deadline) return ETIMEDOUT;
            PauseOneMs();
        }
    }
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, threadId, nullptr, &regs) != 0) return errno;
    CopyRegisters(regs, registers);
    return 0;
}

void PlatformTraceHoldRelease(PlatformTraceHold& hold) {
    if (!hold.attached) return;
    const int threadId = hold.threadId;
    // Detach needs a stopped tracee; one that never stopped in time (the interrupt is still
    // pending) is given a last short while, so that it is not left traced.
    for (int attempt = 0; !hold.stopped && attempt < 100; ++attempt) {
        const ThreadEvent event = LookAt(threadId);
        if (event == ThreadEvent::exited) {
            PassOnExit(hold);
            return;
        }
        if (event == ThreadEvent::failed) return;  // gone
        if (event == ThreadEvent::stopped && TakeStop(threadId, &hold.pendingSignal)) hold.stopped = true;
        if (!hold.stopped) PauseOneMs();
    }
    if (ptrace(PTRACE_DETACH, threadId, nullptr, reinterpret_cast<void*>(static_cast<long>(hold.pendingSignal))) ==
            0 ||
        !hold.stopped) {
        hold.attached = false;
        return;
    }
    // Only a kill takes a tracee out of its stop: it ends, still traced.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const ThreadEvent event = LookAt(threadId);
        if (event == ThreadEvent::exited) {
            PassOnExit(hold);
            return;
        }
        if (event == ThreadEvent::failed) return;
        PauseOneMs();
    }
}
