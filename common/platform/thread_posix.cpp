#include "common/platform/thread_posix.h"

#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "common/platform/deadline_posix.h"

struct PlatformThread {
    pthread_t thread{};
    PlatformThreadEntry entry = nullptr;
    void* arg = nullptr;
    char osName[16] = {};
    uint32_t serial = 0;
    // Guarded by the registry mutex.
    bool ended = false;
    bool detached = false;
    std::atomic<bool> orphaned{false};
    // Start handshake: the creator waits until the thread has published its id.
    std::mutex startMutex;
    std::condition_variable startChanged;
    bool started = false;
    uint32_t tid = 0;
};

namespace {
struct ThreadRegistry {
    std::mutex mutex;
    std::unordered_set<const void*> live;
    std::atomic<uint32_t> nextSerial{1};
};

ThreadRegistry& Registry() {
    static ThreadRegistry* registry = new ThreadRegistry;  // never destroyed: threads may outlive statics
    return *registry;
}

thread_local PlatformThread* tCurrent = nullptr;

// Called with the registry mutex held.
void ReleaseLocked(ThreadRegistry& r, PlatformThread* thread) {
    r.live.erase(thread);
    delete thread;
}

// Marks the record ended when the entry returns or the thread is cancelled; a detached thread
// releases its own record here.
struct EndGuard {
    PlatformThread* thread;
    char* stackLow = nullptr;
    ~EndGuard() {
#if defined(__SANITIZE_ADDRESS__)
        // A cancelled thread unwinds without AddressSanitizer clearing the frames it skipped;
        // the sanitizer's own no-return handling then trips over their stale redzones. Clear
        // everything below this frame first.
        char* here = static_cast<char*>(__builtin_frame_address(0));
        if (stackLow != nullptr && here > stackLow)
            ASAN_UNPOISON_MEMORY_REGION(stackLow, static_cast<size_t>(here - stackLow));
#endif
        tCurrent = nullptr;
        ThreadRegistry& r = Registry();
        std::lock_guard<std::mutex> guard(r.mutex);
        thread->ended = true;
        if (thread->detached) ReleaseLocked(r, thread);
    }
};

void SetOsName(const char* name, char* out) {
    size_t n = name != nullptr ? strnlen(name, 15) : 0;
    // Do not cut a UTF-8 sequence in half.
    if (n == 15 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    if (n > 0) std::memcpy(out, name, n);
    out[n] = '\0';
}

void* ThreadMain(void* arg) {
    auto* self = static_cast<PlatformThread*>(arg);
    tCurrent = self;
    if (self->osName[0] != '\0') pthread_setname_np(pthread_self(), self->osName);
    {
        std::lock_guard<std::mutex> guard(self->startMutex);
        self->tid = static_cast<uint32_t>(gettid());
        self->started = true;
    }
    self->startChanged.notify_all();
    EndGuard end{self};
#if defined(__SANITIZE_ADDRESS__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0) end.stackLow = static_cast<char*>(low);
        pthread_attr_destroy(&attr);
    }
#endif
    self->entry(self->arg);
    return nullptr;
}

size_t RoundStackSize(int stackSize) {
    size_t size = static_cast<size_t>(stackSize);
    size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    if (size < minimum) size = minimum;
    long page = sysconf(_SC_PAGESIZE);
    size_t pageSize = page > 0 ? static_cast<size_t>(page) : 4096;
    return (size + pageSize - 1) / pageSize * pageSize;
}
}  // namespace

PlatformThread* PlatformCreateThread(PlatformThreadEntry entry, void* arg, const char* name, int stackSize,
                                     uint32_t* threadId) {
    if (threadId != nullptr) *threadId = 0;
    if (entry == nullptr) return nullptr;
    auto* thread = new (std::nothrow) PlatformThread;
    if (thread == nullptr) return nullptr;
    thread->entry = entry;
    thread->arg = arg;
    SetOsName(name, thread->osName);
    ThreadRegistry& r = Registry();
    thread->serial = r.nextSerial.fetch_add(1);
    if (thread->serial == 0) thread->serial = r.nextSerial.fetch_add(1);

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete thread;
        return nullptr;
    }
    bool ok = stackSize <= 0 || pthread_attr_setstacksize(&attr, RoundStackSize(stackSize)) == 0;
    {
        // Registered before it runs, so that its own end always finds the record.
        std::lock_guard<std::mutex> guard(r.mutex);
        if (ok) r.live.insert(thread);
    }
    if (ok && pthread_create(&thread->thread, &attr, ThreadMain, thread) != 0) {
        std::lock_guard<std::mutex> guard(r.mutex);
        r.live.erase(thread);
        ok = false;
    }
    pthread_attr_destroy(&attr);
    if (!ok) {
        delete thread;
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(thread->startMutex);
    thread->startChanged.wait(lock, [thread] { return thread->started; });
    if (threadId != nullptr) *threadId = thread->tid;
    return thread;
}

uint32_t PlatformThreadSerial(const PlatformThread* thread) { return thread != nullptr ? thread->serial : 0; }

PlatformThread* PlatformCurrentThread() { return tCurrent; }

bool PlatformCurrentThreadOrphaned() { return tCurrent != nullptr && tCurrent->orphaned.load(); }

void PlatformJoinThread(PlatformThread* thread) {
    if (thread == nullptr) return;
    pthread_join(thread->thread, nullptr);
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    ReleaseLocked(r, thread);
}

void PlatformDetachThread(PlatformThread* thread, bool orphan) {
    if (thread == nullptr) return;
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    if (orphan) thread->orphaned = true;
    pthread_detach(thread->thread);
    if (thread->ended)
        ReleaseLocked(r, thread);
    else
        thread->detached = true;
}

bool PlatformTerminateThread(PlatformThread* thread, uint32_t waitMs) {
    if (thread == nullptr) return true;
    pthread_cancel(thread->thread);
    // pthread_timedjoin_np (wall clock) rather than the monotonic variant: the sanitizers
    // intercept only this one, and the bound is a safety net, not a measured time.
    const timespec deadline = PlatformDeadlineAfterMS(CLOCK_REALTIME, waitMs);
    if (pthread_timedjoin_np(thread->thread, nullptr, &deadline) == 0) {
        ThreadRegistry& r = Registry();
        std::lock_guard<std::mutex> guard(r.mutex);
        ReleaseLocked(r, thread);
        return true;
    }
    PlatformDetachThread(thread, true);
    return false;
}

bool PlatformGetThreadTimes(const void* handle, uint64_t* kernelMs, uint64_t* userMs) {
    ThreadRegistry& r = Registry();
    // Held while reading: a thread cannot pass its end (and free its id) meanwhile.
    std::lock_guard<std::mutex> guard(r.mutex);
    if (handle == nullptr || r.live.count(handle) == 0) return false;
    const auto* thread = static_cast<const PlatformThread*>(handle);
    if (thread->ended) return false;

    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", thread->tid);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) return false;
    char text[1024];
    size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    // The name in parentheses may hold spaces: count fields after the last ')'.
    const char* p = std::strrchr(text, ')');
    if (p == nullptr) return false;
    unsigned long long utime = 0, stime = 0;
    // Fields 3..13 precede utime (14) and stime (15).
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return false;
    long ticks = sysconf(_SC_CLK_TCK);
    if (ticks <= 0) return false;
    *kernelMs = stime * 1000ULL / static_cast<unsigned long long>(ticks);
    *userMs = utime * 1000ULL / static_cast<unsigned long long>(ticks);
    return true;
}
