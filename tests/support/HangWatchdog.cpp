/*
 * Aborts the process when the gap between two kicks exceeds the limit. A thread sleeps on the
 * condition variable, and a kick or the destructor wakes it through state guarded by one mutex.
 */
#include "tests/support/HangWatchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zolt_test {

HangWatchdog::HangWatchdog(std::string name, int limitMs)
    : mName(std::move(name)), mLimitMs(limitMs), mThread([this] { Watch(); }) {}

HangWatchdog::~HangWatchdog() {
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mDone = true;
    }
    // The lock is released before the join, since the thread needs the mutex to see mDone and
    // leave.
    mChanged.notify_all();
    mThread.join();
}

void HangWatchdog::Kick(const std::string& step) {
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStep = step;
        ++mKicks;
    }
    mChanged.notify_all();
}

void HangWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mDone) {
        // Comparing counts notices a new step even when its name repeats the last.
        const unsigned long kicks = mKicks;
        if (mChanged.wait_for(lock, std::chrono::milliseconds(mLimitMs),
                              [&] { return mDone || mKicks != kicks; }))
            continue;
        std::fprintf(stderr, "%s hung: step \"%s\" still running after %d ms\n", mName.c_str(), mStep.c_str(),
                     mLimitMs);
        std::fflush(stderr);
        std::abort();
    }
}

}  // namespace zolt_test
