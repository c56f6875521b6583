#pragma once
// Absolute deadlines for the timed waits of pthreads and clock_nanosleep.
#include <time.h>

#include <cstdint>

// Now on the given clock plus milliseconds, normalised.
timespec PlatformDeadlineAfterMS(clockid_t clock, uint32_t milliseconds);
