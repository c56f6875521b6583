#pragma once
// Ends the test process when a step does not finish in time: a hung pipeline would otherwise
// hold the test until ctest's own time-out, with no word of where it stuck.
//
//   HangWatchdog watchdog("Pause/Resume", 20000);
//   for (...) { watchdog.Kick("pair " + std::to_string(i)); Pause(); Resume(); }
//
// The limit is per step (from the last Kick); it is meant to catch a hang, not a slow machine.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zolt_test {

class HangWatchdog {
public:
    HangWatchdog(std::string name, int limitMs);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // A new step starts: its limit counts from now.
    void Kick(const std::string& step = "");

private:
    void Watch();

    std::string mName;
    int mLimitMs;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mStep;
    unsigned long mKicks = 0;
    bool mDone = false;
    std::thread mThread;
};

}  // namespace zolt_test
