#include "common/platform/serial_termios.h"

// termios2 lives in the kernel's header, which clashes with <termios.h>: this file is the only
// place that includes it, and it uses the kernel's ioctls for everything (no tcflush).
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {
bool IsGoneError(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

int64_t WaitFor(int fd, short events, uint32_t milliseconds) {
    pollfd p{fd, events, 0};
    // A wait above INT_MAX milliseconds is cut; the callers wait in short steps anyway.
    int timeout = milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(milliseconds);
    int n = poll(&p, 1, timeout);
    if (n < 0) return 0;  // EINTR: the caller's loop decides whether to wait again
    if (n == 0) return 0;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return kSerialGone;
    return 1;
}
}  // namespace

int PlatformSerialOpen(const char* path) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // TIOCEXCL does not keep root out; a lock on the open file does, for every cooperating opener.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void PlatformSerialClose(int fd) {
    if (fd >= 0) close(fd);
}

int PlatformSerialConfigure(int fd, uint32_t baudRate) {
    termios2 t{};
    t.c_cflag = BOTHER | (BOTHER << IBSHIFT) | CS8 | CREAD | CLOCAL;
    t.c_ispeed = baudRate;
    t.c_ospeed = baudRate;
    // c_cc all zero: VMIN = VTIME = 0, so a read returns what is buffered at once.
    if (ioctl(fd, TCSETS2, &t) != 0) return errno;
    // Devices without modem lines (pseudo-terminals) refuse this; nothing to clear there.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    return 0;
}

void PlatformSerialPurge(int fd, bool input, bool output) {
    if (input && output)
        ioctl(fd, TCFLSH, TCIOFLUSH);
    else if (input)
        ioctl(fd, TCFLSH, TCIFLUSH);
    else if (output)
        ioctl(fd, TCFLSH, TCOFLUSH);
}

int64_t PlatformSerialWaitReadable(int fd, uint32_t milliseconds) { return WaitFor(fd, POLLIN, milliseconds); }

int64_t PlatformSerialWaitWritable(int fd, uint32_t milliseconds) { return WaitFor(fd, POLLOUT, milliseconds); }

int64_t PlatformSerialRead(int fd, void* buffer, uint32_t length) {
    if (length == 0) return 0;
    ssize_t n = read(fd, buffer, length);
    if (n >= 0) return n;
    return IsGoneError(errno) ? kSerialGone : 0;
}

int64_t PlatformSerialWrite(int fd, const void* data, uint32_t length) {
    if (length == 0) return 0;
    ssize_t n = write(fd, data, length);
    if (n >= 0) return n;
    return IsGoneError(errno) ? kSerialGone : 0;
}
