#include "common/platform/thread_attach_posix.h"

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

// Whether the exit of this thread is this process's own to reap as its parent: a process that
// this process started. Its exit status belongs to the parent's own wait, never to the walk.
bool ExitBelongsToThisProcess(int threadId) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", threadId);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    int groupId = 0;
    int parentId = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, "Tgid:", 5) == 0) groupId = std::atoi(line + 5);
        if (std::strncmp(line, "PPid:", 5) == 0) parentId = std::atoi(line + 5);
    }
    std::fclose(file);
    return groupId == threadId && parentId == getpid();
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
}  // namespace

PlatformStoppedThread::PlatformStoppedThread(int processId, int threadId, uint32_t timeoutMs)
    : mThreadId(threadId) {
    char task[64];
    std::snprintf(task, sizeof task, "/proc/%d/task/%d", processId, threadId);
    // ptrace takes any thread id: one of another process must not be walked in its place.
    if (processId <= 0 || threadId <= 0 || access(task, F_OK) != 0) {
        mError = ESRCH;
        return;
    }
    mExitIsParents = ExitBelongsToThisProcess(threadId);
    // Seized, not attached: no SIGSTOP is queued that the thread would see after the walk.
    if (ptrace(PTRACE_SEIZE, threadId, nullptr, nullptr) != 0) {
        mError = errno;
        return;
    }
    mAttached = true;
    if (ptrace(PTRACE_INTERRUPT, threadId, nullptr, nullptr) != 0) {
        mError = errno;
        return;
    }
    const uint64_t deadline = MonotonicMs() + timeoutMs;
    for (;;) {
        const ThreadEvent event = LookAt(threadId);
        if (event == ThreadEvent::exited) {
            PassOnExit();
            mError = ESRCH;
            return;
        }
        if (event == ThreadEvent::failed) {
            mError = errno;
            return;
        }
        if (event == ThreadEvent::stopped && TakeStop(threadId, &mPendingSignal)) {
            mStopped = true;
            break;
        }
        // No stop yet, or one that a kill took away again before it was taken: look once more.
        if (event == ThreadEvent::none) {
            if (MonotonicMs() >= deadline) {
                mError = ETIMEDOUT;
                return;
            }
            PauseOneMs();
        }
    }
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, threadId, nullptr, &regs) != 0) {
        mError = errno;
        return;
    }
    CopyRegisters(regs, &mRegisters);
}

PlatformStoppedThread::~PlatformStoppedThread() {
    if (!mAttached) return;
    // Detach needs a stopped tracee; one that never stopped in time (the interrupt is still
    // pending) is given a last short while, so that it is not left traced by this process.
    for (int attempt = 0; !mStopped && attempt < 100; ++attempt) {
        const ThreadEvent event = LookAt(mThreadId);
        if (event == ThreadEvent::exited) {
            PassOnExit();
            return;
        }
        if (event == ThreadEvent::failed) return;  // gone
        if (event == ThreadEvent::stopped && TakeStop(mThreadId, &mPendingSignal)) mStopped = true;
        if (!mStopped) PauseOneMs();
    }
    if (ptrace(PTRACE_DETACH, mThreadId, nullptr,
               reinterpret_cast<void*>(static_cast<long>(mPendingSignal))) == 0 ||
        !mStopped)
        return;
    // Only a kill takes a tracee out of its stop: it ends, still traced by this process.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const ThreadEvent event = LookAt(mThreadId);
        if (event == ThreadEvent::exited) {
            PassOnExit();
            return;
        }
        if (event == ThreadEvent::failed) return;
        PauseOneMs();
    }
}

void PlatformStoppedThread::PassOnExit() {
    mAttached = false;
    // The parent's own wait reaps its child. Any other ended tracee is seen by no one but its
    // tracer until the tracer waits for it: that wait hands a process's exit on to its parent
    // (and releases a thread), so it is taken here.
    if (mExitIsParents) return;
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(mThreadId), &info, WEXITED | WNOHANG | __WALL) != 0 &&
           errno == EINTR) {
    }
}
