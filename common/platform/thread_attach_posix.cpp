#include "common/platform/thread_attach_posix.h"

#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// A stop for a signal on its way (not the interrupt) keeps that signal to hand back on detach.
int SignalOfStop(int status) { return (status >> 16) == 0 ? WSTOPSIG(status) : 0; }

void CopyRegisters(const user_regs_struct& regs, PlatformRegisters* out) {
    const unsigned long long ordered[kPlatformRegisterCount] = {
        regs.rax, regs.rdx, regs.rcx, regs.rbx, regs.rsi, regs.rdi, regs.rbp, regs.rsp, regs.r8,
        regs.r9,  regs.r10, regs.r11, regs.r12, regs.r13, regs.r14, regs.r15, regs.rip};
    for (int i = 0; i < kPlatformRegisterCount; ++i) out->value[i] = static_cast<uint64_t>(ordered[i]);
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
        int status = 0;
        const pid_t got = waitpid(threadId, &status, __WALL | WNOHANG);
        if (got == threadId) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                mAttached = false;
                mError = ESRCH;
                return;
            }
            if (WIFSTOPPED(status)) {
                mPendingSignal = SignalOfStop(status);
                mStopped = true;
                break;
            }
        } else if (got < 0 && errno != EINTR) {
            mError = errno;
            return;
        } else if (got == 0) {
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
    // Detach needs a stopped tracee; one that never stopped in time is interrupted once more
    // and given a last short while, so that it is not left traced by this process.
    if (!mStopped) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            int status = 0;
            const pid_t got = waitpid(mThreadId, &status, __WALL | WNOHANG);
            if (got == mThreadId && WIFSTOPPED(status)) {
                mPendingSignal = SignalOfStop(status);
                break;
            }
            if (got == mThreadId || (got < 0 && errno != EINTR)) return;  // gone
            PauseOneMs();
        }
    }
    ptrace(PTRACE_DETACH, mThreadId, nullptr, reinterpret_cast<void*>(static_cast<long>(mPendingSignal)));
}
