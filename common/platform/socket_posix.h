#pragma once
// BSD stream and datagram sockets as the socket functions use them: descriptors travel as
// 64-bit values (all ones for none), every send is MSG_NOSIGNAL, waits are poll.
#include <cstdint>

struct sockaddr;

constexpr uint64_t kPlatformNoSocket = ~0ULL;

// A descriptor as a 64-bit socket value, and back (-1 for a value that is no descriptor).
inline uint64_t PlatformSocketValue(int fd) { return fd < 0 ? kPlatformNoSocket : static_cast<uint64_t>(fd); }
int PlatformSocketFd(uint64_t socket);

// The errno of the last failed call of this thread.
int PlatformSocketError();
void PlatformSocketSetError(int error);

uint64_t PlatformSocketCreateTcp();
uint64_t PlatformSocketCreateUdp();
void PlatformSocketClose(uint64_t socket);
void PlatformSocketShutdown(uint64_t socket);
bool PlatformSocketSetNonBlocking(uint64_t socket, bool nonBlocking);
bool PlatformSocketIsNonBlocking(uint64_t socket);
bool PlatformSocketSetBroadcast(uint64_t socket, uint32_t sendTimeoutMs);

// Bytes that a receive takes without waiting; -1 on failure.
int64_t PlatformSocketAvailable(uint64_t socket);
// 1 when a read would not block (data, a zero-length datagram or an end), 0 if not, -1 on failure.
int PlatformSocketReadable(uint64_t socket);
// 1 when the peer's close, a hang-up or an error is already signalled.
int PlatformSocketClosed(uint64_t socket);

// Sends every byte, waiting for room when the buffer is full, as long as the send makes progress:
// it gives up once idleMs pass with no byte accepted by the socket and none taken by the peer
// from its send queue (0: never waits), however long the whole send takes. Returns the bytes
// sent; on a shortfall errno tells why (ETIMEDOUT when the send stalled).
uint64_t PlatformSocketSendAll(uint64_t socket, const void* data, uint64_t length, uint32_t idleMs);
// The same for a header and a body sent back to back as one stream, without joining them.
uint64_t PlatformSocketSendAll2(uint64_t socket, const void* head, uint64_t headLength, const void* body,
                                uint64_t bodyLength, uint32_t idleMs);
// One datagram to the given address; the bytes sent or -1.
int64_t PlatformSocketSendTo(uint64_t socket, const void* data, uint32_t length, const sockaddr* to,
                             uint32_t toLength);
// One receive that never waits; the bytes received, 0 at the end, -1 on failure.
int64_t PlatformSocketRecv(uint64_t socket, void* buffer, uint32_t length);
// One receive that waits for the first byte up to timeoutMs (0: no wait) in the call itself, so a
// stream read costs one call where a poll and a receive would cost two. The wait is the socket's
// receive time-out, set only when it differs from *setMs, the caller's record of the one set
// (0 for a new socket). The bytes received, 0 at the end, -1 on failure (EAGAIN: nothing came in
// time, EINTR: a signal; the caller decides whether to go on).
int64_t PlatformSocketRecvWithin(uint64_t socket, void* buffer, uint32_t length, uint32_t timeoutMs,
                                 uint32_t* setMs);
int64_t PlatformSocketRecvFrom(uint64_t socket, void* buffer, uint32_t length, sockaddr* from,
                               uint32_t* fromLength);

// Starts an IPv4 connect: 1 connected, 0 in progress, -1 failed.
int PlatformSocketConnectStart(uint64_t socket, const uint8_t address[4], uint16_t port);
// Waits up to the milliseconds for the socket to become writable: 1 ready, 0 not yet, -1 failed.
int PlatformSocketWaitWritable(uint64_t socket, uint32_t milliseconds);
// The socket's pending error (SO_ERROR), or errno when it cannot be read.
int PlatformSocketPendingError(uint64_t socket);

// The peer's dotted IPv4 address and port; false when it cannot be read.
bool PlatformSocketPeer(uint64_t socket, char* ip, int ipSize, uint16_t* port);

// Stream listener on every local address (SO_REUSEADDR). Which step failed is in failedStep:
// 1 socket, 2 bind, 3 listen; the socket is closed on failure.
uint64_t PlatformSocketListen(uint16_t port, int backlog, int* failedStep);
// Blocking accept; ends with kPlatformNoSocket once the listener is shut down.
uint64_t PlatformSocketAccept(uint64_t listener);
// Whether a failed accept's error says the listener itself is gone (shut down, closed, not a
// listening socket). Every other failure passes: descriptors, buffers or memory running short,
// a connection lost on its way in; a later accept may succeed.
bool PlatformSocketAcceptEnded(int error);

// Events of one poll entry.
constexpr uint32_t kPollReadable = 1;
constexpr uint32_t kPollBroken = 2;  // error, hang-up or no such socket
constexpr uint32_t kPollWritable = 4;
struct PlatformPollEntry {
    uint64_t socket;
    uint32_t events;  // what was found
    uint32_t rawEvents;  // the platform's bits, for traces
    uint32_t wanted = kPollReadable;  // readable, writable or both
};
// Polls the sockets for what each entry wants; the count that had events, 0 on time-out, -1 on
// failure.
int PlatformSocketPoll(PlatformPollEntry* entries, int count, uint32_t milliseconds);

// One send of a header and a body back to back that never waits: the bytes the socket took (0
// when its buffer is full), -1 on failure (errno tells why).
int64_t PlatformSocketSendNow2(uint64_t socket, const void* head, uint64_t headLength, const void* body,
                               uint64_t bodyLength);
