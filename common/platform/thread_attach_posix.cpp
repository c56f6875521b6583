#include "common/platform/thread_attach_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace {
// What the helper hands back once the thread is held (or could not be).
struct HelperReport {
    int error;
    PlatformRegisters registers;
};

void CloseAllBut(int first, int second) {
    const unsigned low = static_cast<unsigned>(std::min(first, second));
    const unsigned high = static_cast<unsigned>(std::max(first, second));
    if (low > 0) close_range(0, low - 1, 0);
    if (high > low + 1) close_range(low + 1, high - 1, 0);
    close_range(high + 1, UINT_MAX, 0);
}

// The helper's whole life. It is a copy of a process that may have other threads (holding locks
// it can never get): it only calls the kernel, takes no lock and allocates nothing, and leaves
// without running any exit handler. Every signal is blocked, so that none of the host's handlers
// runs in it.
[[noreturn]] void RunHelper(int threadId, uint32_t timeoutMs, int reportFd, int releaseFd) {
    const unsigned long all = ~0ul;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, nullptr, sizeof all);
    // Descriptors of the host kept open here would hold its pipes and sockets open.
    CloseAllBut(reportFd, releaseFd);
    PlatformTraceHold hold;
    hold.threadId = threadId;
    HelperReport report{};
    report.error = PlatformTraceHoldStop(hold, timeoutMs, &report.registers);
    ssize_t written;
    do {
        written = write(reportFd, &report, sizeof report);
    } while (written < 0 && errno == EINTR);
    // Held until the walking process closes its end (or ends).
    char byte;
    while (read(releaseFd, &byte, 1) < 0 && errno == EINTR) {
    }
    PlatformTraceHoldRelease(hold);
    _exit(0);
}

bool ReadWhole(int fd, void* buffer, size_t size) {
    char* at = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}
}  // namespace

PlatformStoppedThread::PlatformStoppedThread(int processId, int threadId, uint32_t timeoutMs) {
    mHold.threadId = threadId;
    char task[64];
    std::snprintf(task, sizeof task, "/proc/%d/task/%d", processId, threadId);
    // ptrace takes any thread id: one of another process must not be walked in its place.
    if (processId <= 0 || threadId <= 0 || access(task, F_OK) != 0) {
        mError = ESRCH;
        return;
    }
    mError = HoldFromHelper(timeoutMs);
    if (mError != EPERM || !PlatformDescendsFromThisProcess(processId)) return;
    // Perhaps only descendants may be traced: this process traces its descendant itself.
    ReleaseHelper();
    mHold.exitIsParents = PlatformIsOwnChild(threadId);
    mError = PlatformTraceHoldStop(mHold, timeoutMs, &mRegisters);
}

PlatformStoppedThread::~PlatformStoppedThread() {
    ReleaseHelper();
    PlatformTraceHoldRelease(mHold);
}

int PlatformStoppedThread::HoldFromHelper(uint32_t timeoutMs) {
    int report[2];
    int release[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    if (pipe2(release, O_CLOEXEC) != 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    // No exit signal: a child that the host's waitpid(-1, ...) and SIGCHLD handlers never see.
    const long pid = syscall(SYS_clone, 0ul, nullptr, nullptr, nullptr, nullptr);
    if (pid == 0) RunHelper(mHold.threadId, timeoutMs, report[1], release[0]);
    const int cloneError = errno;
    close(report[1]);
    close(release[0]);
    if (pid < 0) {
        close(report[0]);
        close(release[1]);
        return cloneError;
    }
    mHelper = static_cast<int>(pid);
    mRelease = release[1];
    HelperReport got{};
    const bool reported = ReadWhole(report[0], &got, sizeof got);
    close(report[0]);
    if (!reported) return ECHILD;
    if (got.error == 0) mRegisters = got.registers;
    return got.error;
}

void PlatformStoppedThread::ReleaseHelper() {
    if (mHelper < 0) return;
    // A byte, not only the close: a copy of this end in a process forked meanwhile keeps it open.
    ssize_t written;
    do {
        written = write(mRelease, "g", 1);
    } while (written < 0 && errno == EINTR);
    close(mRelease);
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(mHelper), &info, WEXITED | __WCLONE) != 0 && errno == EINTR) {
    }
    mHelper = -1;
    mRelease = -1;
}
