#pragma once
// Ends the test process when a step does not finish in time: a hung pipeline would otherwise
// hold the test until ctest's own time-out, with no word of where it stuck.
//
//   HangWatchdog watchdog("Pause/Resume", 20000);
//   for (...) { watchdog.Kick("pair " + std::to_string(i)); Pause(); Resume(); }
//
// The limit is per step (from the last Kick); it is meant to catch a hang, not a slow machine.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace zolt_test {

class HangWatchdog {
public:
    HangWatchdog(std::string name, int limitMs)
        : mName(std::move(name)), mLimitMs(limitMs), mThread([this] { Watch(); }) {}
    ~HangWatchdog() {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mDone = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // A new step starts: its limit counts from now.
    void Kick(const std::string& step = "") {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mStep = step;
            ++mKicks;
        }
        mChanged.notify_all();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mDone) {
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

    std::string mName;
    int mLimitMs;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mStep;
    unsigned long mKicks = 0;
    bool mDone = false;
    std::thread mThread;  // last: it starts watching once the members above exist
};

}  // namespace zolt_test
