#pragma once
// A lock word that two busy threads take for a few dozen nanoseconds at a time. A mutex put the
// loser to sleep in the kernel and woke it again: system calls and context switches per
// contended block. Here the loser watches the word (reading only, so the holder keeps its
// cache line) and sleeps briefly only when the holder stays, e.g. off the CPU.
#include <atomic>
#include <chrono>
#include <thread>

class SpinFirstLock {
public:
    explicit SpinFirstLock(std::atomic<bool>& word) : mWord(word) { Acquire(word); }
    ~SpinFirstLock() { Release(mWord); }
    SpinFirstLock(const SpinFirstLock&) = delete;
    SpinFirstLock& operator=(const SpinFirstLock&) = delete;

    static void Acquire(std::atomic<bool>& word) {
        for (int round = 0;; ++round) {
            if (!word.load(std::memory_order_relaxed) && !word.exchange(true, std::memory_order_acquire)) return;
            if (round < kSpins)
                __builtin_ia32_pause();
            else if (round < kSpins + kYields)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    static void Release(std::atomic<bool>& word) { word.store(false, std::memory_order_release); }

private:
    // Well above a queue operation; then the holder is likely off the CPU.
    static constexpr int kSpins = 2000;
    static constexpr int kYields = 20;

    std::atomic<bool>& mWord;
};
