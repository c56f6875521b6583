/*
 * Wraps the Linux socket calls behind 64-bit socket values and small result codes, with the reason
 * for a failure left in errno. Each call turns its value back into a descriptor first and keeps
 * nothing between calls beyond what the kernel holds for the socket. A client connect runs as
 * start, wait for writable, then read of the pending error; a server runs as listen, then accept
 * until the error says the listener has ended. The send-everything calls are built on the send
 * that never waits, with short polls in between.
 */
#include "common/platform/socket_posix.h"

#include <arpa/inet.h>
#include <linux/sockios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

int PlatformSocketFd(uint64_t socket) {
    // The all-ones value and anything else above INT_MAX become -1 instead of being cut to a
    // number that may belong to another open descriptor.
    return socket > static_cast<uint64_t>(INT_MAX) ? -1 : static_cast<int>(socket);
}

int PlatformSocketError() { return errno; }

void PlatformSocketSetError(int error) { errno = error; }

uint64_t PlatformSocketCreateTcp() {
    // Close-on-exec keeps the socket out of child programs, such as a shell started while it is
    // open.
    return PlatformSocketValue(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

uint64_t PlatformSocketCreateUdp() {
    return PlatformSocketValue(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

void PlatformSocketClose(uint64_t socket) {
    const int fd = PlatformSocketFd(socket);
    if (fd >= 0) ::close(fd);
}

void PlatformSocketShutdown(uint64_t socket) {
    const int fd = PlatformSocketFd(socket);
    // The descriptor stays open, so threads blocked on the socket wake up while its number cannot
    // yet be reused; PlatformSocketClose still has to follow.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool PlatformSocketSetNonBlocking(uint64_t socket, bool nonBlocking) {
    const int fd = PlatformSocketFd(socket);
    const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    // The second system call is saved when the socket is already in the wanted mode.
    return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

bool PlatformSocketIsNonBlocking(uint64_t socket) {
    const int fd = PlatformSocketFd(socket);
    const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

bool PlatformSocketSetBroadcast(uint64_t socket, uint32_t sendTimeoutMs) {
    const int fd = PlatformSocketFd(socket);
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) return false;
    if (sendTimeoutMs != 0) {
        // 2500 ms becomes 2 s and 500000 µs. The result of the function depends on the broadcast
        // option alone.
        timeval tv{static_cast<time_t>(sendTimeoutMs / 1000), static_cast<suseconds_t>(sendTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    }
    return true;
}

int64_t PlatformSocketAvailable(uint64_t socket) {
    int count = 0;
    // For a datagram socket this is the size of the next datagram, not the sum of those waiting.
    if (::ioctl(PlatformSocketFd(socket), FIONREAD, &count) != 0) return -1;
    return count;
}

// Retries an interrupted poll only when it does not wait. Repeating a timed one would start its
// full time again, so there EINTR goes back to the caller.
static int PollOne(int fd, short events, int milliseconds, short* revents) {
    pollfd entry{fd, events, 0};
    int rc;
    do {
        rc = ::poll(&entry, 1, milliseconds);
    } while (rc < 0 && errno == EINTR && milliseconds == 0);
    *revents = entry.revents;
    return rc;
}

int PlatformSocketReadable(uint64_t socket) {
    short revents = 0;
    const int rc = PollOne(PlatformSocketFd(socket), POLLIN, 0, &revents);
    if (rc < 0 || (revents & POLLNVAL) != 0) return -1;
    return rc > 0 && (revents & POLLIN) != 0 ? 1 : 0;
}

int PlatformSocketClosed(uint64_t socket) {
    short revents = 0;
    // POLLRDHUP is reported only on request, the other three bits always.
    const int rc = PollOne(PlatformSocketFd(socket), POLLRDHUP, 0, &revents);
    return rc > 0 && (revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0 ? 1 : 0;
}

// Bytes still in the socket's send queue (sent but not yet taken by the peer); -1 when unknown.
static int64_t QueuedToSend(int fd) {
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Alternates between a send that never waits and a wait for room. Each accepted byte, and each
// shrinking of the send queue, restarts the idle clock.
uint64_t PlatformSocketSendAll2(uint64_t socket, const void* head, uint64_t headLength, const void* body,
                                uint64_t bodyLength, uint32_t idleMs) {
    using Clock = std::chrono::steady_clock;
    // Writability comes back only once a third of a full send buffer has drained, which on a
    // slow link can take longer than the bound: the queue shrinking counts as progress too.
    constexpr int kProgressLookMs = 100;
    const int fd = PlatformSocketFd(socket);
    const uint64_t length = headLength + bodyLength;
    uint64_t sent = 0;
    auto lastProgress = Clock::now();
    while (sent < length) {
        // Splits the running total over the two parts: with a head of 10, a body of 100 and 30
        // sent, headSent is 10 and bodySent 20, so the next send offers only the last 80 body
        // bytes.
        const uint64_t headSent = std::min(sent, headLength);
        const uint64_t bodySent = sent - headSent;
        const int64_t n = PlatformSocketSendNow2(
            socket, headSent < headLength ? static_cast<const char*>(head) + headSent : nullptr, headLength - headSent,
            bodySent < bodyLength ? static_cast<const char*>(body) + bodySent : nullptr, bodyLength - bodySent);
        if (n < 0) return sent;
        if (n > 0) {
            sent += static_cast<uint64_t>(n);
            lastProgress = Clock::now();
            // A short send means the buffer is full: wait for room rather than ask again.
            if (sent == length) break;
        }
        // Wait for room while the peer keeps taking bytes; give up after idleMs without any.
        int64_t queued = QueuedToSend(fd);
        for (;;) {
            const int64_t left = static_cast<int64_t>(idleMs) -
                                 std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress).count();
            // With idleMs 0 this ends the call at the first shortfall, before any poll.
            if (left <= 0) {
                errno = ETIMEDOUT;
                return sent;
            }
            short revents = 0;
            // The wait is cut into steps so that the queue is looked at in between: an idleMs of
            // 250 without progress gives polls of about 100, 100 and 50 ms.
            const int rc = PollOne(fd, POLLOUT, static_cast<int>(std::min<int64_t>(left, kProgressLookMs)), &revents);
            if (rc < 0 && errno != EINTR) return sent;
            // If POLLOUT is set as well, the loop goes back to the send, which then reports the
            // actual error itself.
            if (rc > 0 && (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (revents & POLLOUT) == 0) {
                errno = (revents & POLLNVAL) != 0 ? EBADF : EPIPE;
                return sent;
            }
            if (rc > 0) break;
            const int64_t now = QueuedToSend(fd);
            // An unknown queue length (-1) on either side never counts as progress.
            if (now >= 0 && queued >= 0 && now < queued) lastProgress = Clock::now();
            queued = now;
        }
    }
    return sent;
}

uint64_t PlatformSocketSendAll(uint64_t socket, const void* data, uint64_t length, uint32_t idleMs) {
    // The empty body is left out of the send, so its null pointer is never used.
    return PlatformSocketSendAll2(socket, data, length, nullptr, 0, idleMs);
}

int64_t PlatformSocketSendTo(uint64_t socket, const void* data, uint32_t length, const sockaddr* to,
                             uint32_t toLength) {
    ssize_t n;
    do {
        n = ::sendto(PlatformSocketFd(socket), data, length, MSG_NOSIGNAL, to, toLength);
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t PlatformSocketRecv(uint64_t socket, void* buffer, uint32_t length) {
    ssize_t n;
    do {
        // MSG_DONTWAIT applies to this call only, whatever mode the socket is in; with nothing
        // waiting the result is -1 with EAGAIN.
        n = ::recv(PlatformSocketFd(socket), buffer, length, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t PlatformSocketRecvWithin(uint64_t socket, void* buffer, uint32_t length, uint32_t timeoutMs,
                                 uint32_t* setMs) {
    const int fd = PlatformSocketFd(socket);
    // Zero needs its own path, because a receive time-out of zero means waiting without limit to
    // the kernel. The recorded time-out stays valid, as the socket option is not touched.
    if (timeoutMs == 0) return ::recv(fd, buffer, length, MSG_DONTWAIT);
    if (*setMs != timeoutMs) {
        const timeval wait{static_cast<time_t>(timeoutMs / 1000),
                           static_cast<suseconds_t>(timeoutMs % 1000 * 1000)};
        // The record changes only after the option was set, so a failure here is tried again by
        // the next call.
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) != 0) return -1;
        *setMs = timeoutMs;
    }
    return ::recv(fd, buffer, length, 0);
}

int64_t PlatformSocketRecvFrom(uint64_t socket, void* buffer, uint32_t length, sockaddr* from,
                               uint32_t* fromLength) {
    // On input the room in from, on output the length of the sender's address.
    socklen_t size = fromLength != nullptr ? *fromLength : 0;
    ssize_t n;
    do {
        n = ::recvfrom(PlatformSocketFd(socket), buffer, length, MSG_DONTWAIT, from, from != nullptr ? &size : nullptr);
    } while (n < 0 && errno == EINTR);
    if (fromLength != nullptr) *fromLength = size;
    return n;
}

int PlatformSocketConnectStart(uint64_t socket, const uint8_t address[4], uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    std::memcpy(&to.sin_addr.s_addr, address, 4);
    if (::connect(PlatformSocketFd(socket), reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0) return 1;
    // An interrupted connect goes on in the background just like one in progress; calling connect
    // again is not the way to finish it.
    return errno == EINPROGRESS || errno == EINTR ? 0 : -1;
}

int PlatformSocketWaitWritable(uint64_t socket, uint32_t milliseconds) {
    short revents = 0;
    const int rc = PollOne(PlatformSocketFd(socket), POLLOUT, static_cast<int>(milliseconds), &revents);
    if (rc < 0) return errno == EINTR ? 0 : -1;
    if (rc == 0) return 0;
    // A failed connect also ends the wait with 1, so PlatformSocketPendingError must tell success
    // from failure.
    return (revents & POLLNVAL) != 0 ? -1 : 1;
}

int PlatformSocketPendingError(uint64_t socket) {
    int error = 0;
    socklen_t size = sizeof(error);
    // Reading SO_ERROR also clears it, so a second call no longer sees the same error.
    if (::getsockopt(PlatformSocketFd(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

bool PlatformSocketPeer(uint64_t socket, char* ip, int ipSize, uint16_t* port) {
    sockaddr_in peer{};
    socklen_t size = sizeof(peer);
    if (::getpeername(PlatformSocketFd(socket), reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
    if (peer.sin_family != AF_INET) {
        errno = EAFNOSUPPORT;
        return false;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
    if (ip != nullptr && ipSize > 0) {
        // A short buffer gets a cut but terminated address; 16 bytes hold the longest one.
        std::strncpy(ip, text, static_cast<size_t>(ipSize) - 1);
        ip[ipSize - 1] = '\0';
    }
    if (port != nullptr) *port = ntohs(peer.sin_port);
    return true;
}

uint64_t PlatformSocketListen(uint16_t port, int backlog, int* failedStep) {
    *failedStep = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        *failedStep = 1;
        return kPlatformNoSocket;
    }
    // Re-creating a server on its port must not wait out TIME_WAIT; a live listener still holds it.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    int step = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) != 0) {
        step = 2;
    } else if (::listen(fd, backlog) != 0) {
        step = 3;
    }
    if (step != 0) {
        // close may overwrite errno, and the caller needs the reason of the failed step.
        const int error = errno;
        ::close(fd);
        errno = error;
        *failedStep = step;
        return kPlatformNoSocket;
    }
    return PlatformSocketValue(fd);
}

uint64_t PlatformSocketAccept(uint64_t listener) {
    int fd;
    do {
        // A connection dropped before it was accepted is skipped and the next one awaited.
        fd = ::accept4(PlatformSocketFd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
    return PlatformSocketValue(fd);
}

bool PlatformSocketAcceptEnded(int error) {
    // EINVAL is what accept gives on Linux once the listener was shut down; running out of
    // descriptors (EMFILE) is not in the list, so the caller may go on.
    return error == EBADF || error == EINVAL || error == ENOTSOCK || error == EOPNOTSUPP || error == EFAULT;
}

int PlatformSocketPoll(PlatformPollEntry* entries, int count, uint32_t milliseconds) {
    std::vector<pollfd> fds(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint32_t wanted = entries[i].wanted;
        // Errors and hang-ups are reported without being asked for, so an entry that wants nothing
        // can still come back broken.
        const short events = static_cast<short>(((wanted & kPollReadable) != 0 ? POLLIN | POLLPRI : 0) |
                                                 ((wanted & kPollWritable) != 0 ? POLLOUT : 0));
        fds[i] = pollfd{PlatformSocketFd(entries[i].socket), events, 0};
    }
    const int rc = ::poll(fds.data(), fds.size(), static_cast<int>(milliseconds));
    // The entries are left unwritten on this path, so events means something only after a
    // completed poll.
    if (rc < 0) return errno == EINTR ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        const short r = fds[i].revents;
        entries[i].rawEvents = static_cast<uint16_t>(r);
        // Bits combine: data followed by a hang-up gives 1 + 2 = 3, and the data can still be
        // read.
        entries[i].events = ((r & (POLLIN | POLLPRI)) != 0 ? kPollReadable : 0) |
                            ((r & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? kPollBroken : 0) |
                            ((r & POLLOUT) != 0 ? kPollWritable : 0);
    }
    return rc;
}

int64_t PlatformSocketSendNow2(uint64_t socket, const void* head, uint64_t headLength, const void* body,
                               uint64_t bodyLength) {
    iovec parts[2];
    int count = 0;
    // Empty parts are dropped, so their pointers may be null; sendmsg only reads through the
    // pointers whose const is cast away.
    if (headLength > 0) parts[count++] = iovec{const_cast<void*>(head), headLength};
    if (bodyLength > 0) parts[count++] = iovec{const_cast<void*>(body), bodyLength};
    if (count == 0) return 0;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t n;
    do {
        n = ::sendmsg(PlatformSocketFd(socket), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A full buffer is no failure here: 0 tells PlatformSocketSendAll2 to wait for room.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return n;
}
