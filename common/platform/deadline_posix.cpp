/*
 * Adds milliseconds to a clock's current reading.
 */
#include "common/platform/deadline_posix.h"

timespec PlatformDeadlineAfterMS(clockid_t clock, uint32_t milliseconds) {
    timespec deadline;
    clock_gettime(clock, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // One carry suffices: 0.9 s plus 1250 ms gives 1150000000 ns, carried to 2.15 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}
