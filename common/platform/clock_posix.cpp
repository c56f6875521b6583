/*
 * Reads the system clocks and sleeps until an absolute monotonic deadline.
 */
#include "common/platform/clock_posix.h"

#include <cerrno>
#include <ctime>

#include "common/platform/deadline_posix.h"
#include "common/platform/local_time.h"

namespace {
// As a 64-bit count, nanoseconds wrap only after about 584 years.
uint64_t Nanoseconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}
}  // namespace

uint64_t PlatformMonotonicUS() { return Nanoseconds(CLOCK_MONOTONIC) / 1000u; }

uint64_t PlatformMonotonicRawNS() { return Nanoseconds(CLOCK_MONOTONIC_RAW); }

void PlatformGetLocalTime(SYSTEMTIME* out) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    PlatformEpochToLocalTime(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec), out);
}

void PlatformSleepMS(uint32_t milliseconds) {
    // An absolute deadline keeps signals from stretching the wait.
    const timespec deadline = PlatformDeadlineAfterMS(CLOCK_MONOTONIC, milliseconds);
    // clock_nanosleep returns its error instead of setting errno, so the result is compared
    // directly; success or another error ends the loop.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
