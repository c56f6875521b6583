#pragma once
// Holds a mutex that two busy threads take for a few dozen nanoseconds at a time. Locking it
// plainly put the loser to sleep in the kernel and woke it again: system calls and context
// switches per contended block. This tries for a while first and sleeps only when the holder
// stays, e.g. off the CPU.
#include <mutex>

class SpinFirstLock {
public:
    explicit SpinFirstLock(std::mutex& mutex) : mMutex(mutex) { Acquire(mutex); }
    ~SpinFirstLock() { mMutex.unlock(); }
    SpinFirstLock(const SpinFirstLock&) = delete;
    SpinFirstLock& operator=(const SpinFirstLock&) = delete;

    static void Acquire(std::mutex& mutex) {
        for (int i = 0; i < kTries; ++i) {
            if (mutex.try_lock()) return;
            __builtin_ia32_pause();
        }
        mutex.lock();
    }

private:
    // Well above a queue operation, well below a sleep and wake-up.
    static constexpr int kTries = 1000;

    std::mutex& mMutex;
};
