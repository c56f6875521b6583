/*
 * Wraps a non-blocking eventfd whose counter makes the descriptor readable once it is above zero.
 * Signals add up until cleared: three signals before a clear make the counter 3, and one read sets
 * it back to 0.
 */
#include "common/platform/poll_wake_posix.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "common/platform/socket_posix.h"

uint64_t PlatformPollWakeCreate() { return PlatformSocketValue(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)); }

void PlatformPollWakeSignal(uint64_t wake) {
    const int fd = PlatformSocketFd(wake);
    if (fd < 0) return;
    const eventfd_t one = 1;
    // A counter already at its limit is still signalled; nothing else can fail here.
    (void)::write(fd, &one, sizeof(one));
}

void PlatformPollWakeClear(uint64_t wake) {
    const int fd = PlatformSocketFd(wake);
    if (fd < 0) return;
    // Being non-blocking, the read returns at once even when nothing was signalled.
    eventfd_t value = 0;
    (void)::read(fd, &value, sizeof(value));
}

void PlatformPollWakeClose(uint64_t wake) {
    const int fd = PlatformSocketFd(wake);
    if (fd >= 0) ::close(fd);
}
