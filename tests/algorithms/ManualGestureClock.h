#pragma once
// Pins the time the gesture recogniser and combiner read, for one test's lifetime.
#include <cstdint>

#include "dataprocess/algorithms/gesture_clock_internal.h"

class ManualGestureClock {
public:
    ManualGestureClock() { SetGestureClock(&Read); }
    ~ManualGestureClock() { SetGestureClock(nullptr); }
    ManualGestureClock(const ManualGestureClock&) = delete;
    ManualGestureClock& operator=(const ManualGestureClock&) = delete;

    void Set(uint32_t ms) { Now() = ms; }
    void Advance(uint32_t ms) { Now() += ms; }

private:
    static uint32_t& Now() {
        static uint32_t now = 0;
        return now;
    }
    static uint32_t Read() { return Now(); }
};
