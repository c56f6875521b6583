#include "common/platform/stack_capture_posix.h"

#include <dirent.h>
#include <execinfo.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {
// Deepest stack a signalled thread reports; the slot cannot grow inside a handler.
constexpr int kSlotFrames = 4096;

// The one answer slot. A request names its thread in gTarget; the handler of that thread
// claims the slot by clearing gTarget, so a late answer to an abandoned request (a thread that
// unblocked the signal later) can never write into the slot of the next request.
struct AnswerSlot {
    void* frames[kSlotFrames];
    int count;
    uint64_t interrupted;
};
AnswerSlot gSlot;
std::atomic<int> gTarget{0};
// Set by the handler once the slot is filled: publishes the slot to the requester explicitly
// (the semaphore only wakes it).
std::atomic<bool> gSlotFilled{false};
sem_t gAnswered;
std::mutex gRequestLock;  // one request at a time
std::once_flag gInstallOnce;
bool gInstalled = false;

void AnswerSignal(int, siginfo_t*, void* context) {
    const int savedErrno = errno;
    int me = static_cast<int>(syscall(SYS_gettid));
    if (gTarget.compare_exchange_strong(me, 0)) {
        gSlot.count = backtrace(gSlot.frames, kSlotFrames);
        const auto* uc = static_cast<const ucontext_t*>(context);
        gSlot.interrupted = uc != nullptr ? static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]) : 0;
        gSlotFilled.store(true, std::memory_order_release);
        sem_post(&gAnswered);
    }
    errno = savedErrno;
}

void Install() {
    // backtrace() loads the unwinder on first use; that must never happen inside the handler.
    void* warm[4];
    backtrace(warm, 4);
    if (sem_init(&gAnswered, 0, 0) != 0) return;
    struct sigaction action {};
    action.sa_sigaction = AnswerSignal;
    // Interrupted system calls restart where the kernel allows it; the rest (poll, sleeps) come
    // back with EINTR, which every wait loop of the project takes as an empty pass.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    gInstalled = sigaction(PlatformStackSignal(), &action, nullptr) == 0;
}

timespec DeadlineAfter(uint32_t milliseconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ns = static_cast<uint64_t>(now.tv_nsec) + static_cast<uint64_t>(milliseconds % 1000u) * 1000000u;
    now.tv_sec += static_cast<time_t>(milliseconds / 1000u + ns / 1000000000u);
    now.tv_nsec = static_cast<long>(ns % 1000000000u);
    return now;
}

// True when an answer was counted before the deadline.
bool WaitAnswer(const timespec* deadline) {
    for (;;) {
        int rc =
            deadline != nullptr ? sem_clockwait(&gAnswered, CLOCK_MONOTONIC, deadline) : sem_wait(&gAnswered);
        if (rc == 0) return true;
        if (errno != EINTR) return false;
    }
}
}  // namespace

int PlatformStackSignal() { return SIGRTMIN + kPlatformStackSignalOffset; }

__attribute__((noinline)) void PlatformCaptureOwnStack(std::vector<uint64_t>& frames, int skip) {
    std::vector<void*> buffer(64);
    int count;
    // Grown until the whole stack fits.
    while ((count = backtrace(buffer.data(), static_cast<int>(buffer.size()))) ==
           static_cast<int>(buffer.size()))
        buffer.resize(buffer.size() * 2);
    // Frames above this one differ between builds (a sanitizer wraps backtrace): start after the
    // return into the caller, which is known exactly.
    void* const caller = __builtin_return_address(0);
    int first = 0;
    while (first < count && buffer[first] != caller) ++first;
    first = first < count ? first + std::max(skip, 0) : 1 + std::max(skip, 0);
    frames.clear();
    for (int i = first; i < count; ++i) frames.push_back(reinterpret_cast<uint64_t>(buffer[i]));
}

int PlatformCaptureThreadStack(int threadId, std::vector<uint64_t>& frames, uint32_t timeoutMs) {
    frames.clear();
    std::call_once(gInstallOnce, Install);
    if (!gInstalled) return ENOSYS;
    if (threadId <= 0) return ESRCH;
    std::lock_guard<std::mutex> guard(gRequestLock);
    gSlotFilled.store(false, std::memory_order_relaxed);
    gTarget.store(threadId);
    if (syscall(SYS_tgkill, getpid(), threadId, PlatformStackSignal()) != 0) {
        const int error = errno;
        gTarget.store(0);
        return error;
    }
    const timespec deadline = DeadlineAfter(timeoutMs);
    if (!WaitAnswer(&deadline)) {
        int expected = threadId;
        // Not claimed: withdrawn, no handler will write. Claimed meanwhile: its answer is coming.
        if (gTarget.compare_exchange_strong(expected, 0)) return ETIMEDOUT;
        WaitAnswer(nullptr);
    }
    while (!gSlotFilled.load(std::memory_order_acquire)) {
    }  // already true: the handler set it before it posted
    // The handler's own frames and the signal trampoline come before the interrupted frame.
    int first = 1;
    for (int i = 0; i < gSlot.count; ++i) {
        if (reinterpret_cast<uint64_t>(gSlot.frames[i]) == gSlot.interrupted) {
            first = i;
            break;
        }
    }
    for (int i = first; i < gSlot.count; ++i) frames.push_back(reinterpret_cast<uint64_t>(gSlot.frames[i]));
    return 0;
}

std::vector<int> PlatformListThreads() {
    std::vector<int> ids;
    DIR* folder = opendir("/proc/self/task");
    if (folder == nullptr) return ids;
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(static_cast<int>(id));
    }
    closedir(folder);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool PlatformThreadPriorities(int threadId, int* priority, int* nice) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", threadId);
    FILE* f = std::fopen(path, "re");
    if (f == nullptr) return false;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return false;
    // The name (field 2) may hold spaces and parentheses: count fields after its last ")".
    char* p = std::strrchr(line, ')');
    if (p == nullptr) return false;
    long values[2] = {0, 0};
    int field = 3;
    bool found = false;
    char* save = nullptr;
    for (char* token = strtok_r(p + 1, " ", &save); token != nullptr;
         token = strtok_r(nullptr, " ", &save), ++field) {
        if (field == 18) values[0] = std::strtol(token, nullptr, 10);
        if (field == 19) {
            values[1] = std::strtol(token, nullptr, 10);
            found = true;
            break;
        }
    }
    if (!found) return false;
    if (priority != nullptr) *priority = static_cast<int>(values[0]);
    if (nice != nullptr) *nice = static_cast<int>(values[1]);
    return true;
}

bool PlatformReadProcessMemory(int processId, uint64_t address, void* buffer, uint32_t size,
                               uint32_t* bytesRead) {
    if (bytesRead != nullptr) *bytesRead = 0;
    if (buffer == nullptr || size == 0) return false;
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    ssize_t n = process_vm_readv(processId, &local, 1, &remote, 1, 0);
    if (n <= 0) return false;
    if (bytesRead != nullptr) *bytesRead = static_cast<uint32_t>(n);
    return true;
}
