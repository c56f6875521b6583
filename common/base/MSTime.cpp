#include "common/base/MSTime.h"

#include <cerrno>
#include <ctime>

#include "common/platform/clock_posix.h"

uint32_t MS_GetTime() { return PlatformTickCountMS(); }

int MS_Sleep(int milliseconds) {
    if (milliseconds <= 0) return 1;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // An absolute deadline keeps signals from stretching the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    return 1;
}

uint64_t MS_BusyDelay(uint32_t milliseconds) {
    // The counter runs at 10^9 ticks a second; the elapsed time is reckoned in single
    // precision, as the counter arithmetic of the original does.
    const float frequency = 1e9f;
    const float wanted = static_cast<float>(milliseconds);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC_RAW, &start);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        uint64_t ticks = static_cast<uint64_t>(now.tv_sec - start.tv_sec) * 1000000000u +
                         static_cast<uint64_t>(now.tv_nsec) - static_cast<uint64_t>(start.tv_nsec);
        double elapsed = static_cast<float>(ticks) / frequency * 1000.0;
        if (!(elapsed < wanted)) return ticks;
    }
}
