/*
 * Sends and receives bytes without packet framing, over TCP and UDP. Both receive functions go
 * through RecvRaw, which allocates a buffer for what is available and passes it to the caller, who
 * frees it with delete[]. The result tells whether the socket is still usable, not whether data
 * came: 1 with a null buffer means that there was nothing to read. BoradcastRaw sends to the
 * broadcast address in slices, on the caller's socket or on one of its own.
 */
#include "common/comm/SocketRaw.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "common/base/DbgOutput.h"
#include "common/comm/SocketPacket.h"
#include "common/comm/socket_send_internal.h"
#include "common/platform/socket_posix.h"
#include "common/platform/udp_posix.h"

static constexpr uint32_t kSliceSize = 8192;

int SendTCPRawWithin(uint64_t socket, const char* data, int length, uint32_t idleMs) {
    if (data == nullptr || length <= 0) return 0;
    const uint64_t sent = PlatformSocketSendAll(socket, data, static_cast<uint64_t>(length), idleMs);
    if (sent != static_cast<uint64_t>(length)) {
        // The error is saved first because the calls that follow may change it.
        const int error = PlatformSocketError();
        DbgOutputA(DBG_LEVEL_INFO, "send failed, error(%d):%s ----\r\n", error, std::strerror(error));
        return 0;
    }
    return 1;
}

int SendTCPRaw(uint64_t socket, const char* data, int length) {
    return SendTCPRawWithin(socket, data, length, SocketSendIdleMs());
}

namespace {
struct RawRecvNames {
    const char* invalid;
    const char* closed;
};
}  // namespace

// The caller's names supply the log formats, whose placeholders must match the arguments passed
// below: four integers for invalid and one for closed.
static int RecvRaw(uint64_t socket, sockaddr* from, uint32_t* fromLength, unsigned char** out, int* length,
                   const RawRecvNames& names) {
    *out = nullptr;
    *length = 0;
    const int64_t available = PlatformSocketAvailable(socket);
    if (available > 0) {
        unsigned char* data = new (std::nothrow) unsigned char[available];
        // A failed allocation is treated as a failed receive of -1 bytes, so both share one exit;
        // delete[] on the null pointer does nothing there.
        const int64_t n = data == nullptr ? -1
                          : from != nullptr ? PlatformSocketRecvFrom(socket, data, static_cast<uint32_t>(available), from,
                                                                     fromLength)
                                            : PlatformSocketRecv(socket, data, static_cast<uint32_t>(available));
        // Anything but the announced count fails the call, and the bytes that did arrive are
        // dropped with the buffer.
        if (n != available) {
            DbgOutputA(DBG_LEVEL_INFO, names.invalid, static_cast<int>(socket), static_cast<int>(available),
                       static_cast<int>(n), data == nullptr ? ENOMEM : PlatformSocketError());
            delete[] data;
            return 0;
        }
        *out = data;
        *length = static_cast<int>(available);
        return 1;
    }
    // Nothing to read on an open socket is a success without data; a negative count or a closed
    // socket ends in 0.
    if (available == 0 && PlatformSocketClosed(socket) == 0) return 1;
    DbgOutputA(DBG_LEVEL_INFO, names.closed, static_cast<int>(socket));
    return 0;
}

int RecvTCPRaw(uint64_t socket, unsigned char** out, int* length) {
    if (out == nullptr || length == nullptr) return 0;
    return RecvRaw(socket, nullptr, nullptr, out, length,
                   {"RecvTCPRaw recv invalid, socket=%d, expect:%d, actual:%d, error=%d\r\n",
                    "RecvTCPRaw socket closed, nSocketFD = %d\r\n"});
}

int RecvUDPRaw(uint64_t socket, sockaddr* from, int fromLength, unsigned char** out, int* length) {
    if (out == nullptr || length == nullptr) return 0;
    // Without room for an address the sender is not asked for, and RecvRaw then uses the plain
    // receive.
    sockaddr* address = from != nullptr && fromLength > 0 ? from : nullptr;
    uint32_t size = address != nullptr ? static_cast<uint32_t>(fromLength) : 0;
    const int result = RecvRaw(socket, address, &size, out, length,
                               {"RecvUDPRaw recv invalid, socket=%d, expect:%d, actual:%d, error=%d\r\n",
                                "RecvUDPRaw socket closed, nSocketFD = %d\r\n"});
    // An empty datagram at the head of the queue reads as 0 bytes available and would hold back
    // every datagram behind it: take it and report no data.
    if (result == 1 && *out == nullptr && PlatformSocketReadable(socket) == 1 &&
        PlatformSocketAvailable(socket) == 0) {
        unsigned char none;
        PlatformSocketRecvFrom(socket, &none, 0, address, &size);
    }
    return result;
}

int SendUDPRaw(uint64_t socket, const sockaddr* to, int toLength, const char* data, int length) {
    if (to == nullptr || toLength <= 0 || data == nullptr || length <= 0) return 0;
    const int64_t n = PlatformSocketSendTo(socket, data, static_cast<uint32_t>(length), to, static_cast<uint32_t>(toLength));
    if (n != length) {
        // A short count leaves no socket error behind, so the log line shows EMSGSIZE for it.
        DbgOutputA(DBG_LEVEL_INFO, "send failed, error(%d) ----\r\n", n < 0 ? PlatformSocketError() : EMSGSIZE);
        return 0;
    }
    return 1;
}

void BoradcastRaw(uint64_t socket, uint16_t port, const char* data, int length, uint32_t sendTimeoutMs) {
    // Only a socket created here is closed at the end; one passed in stays open, with the
    // broadcast setting made on it.
    const bool own = socket == kInvalidSocket;
    if (own) {
        socket = PlatformSocketCreateUdp();
        if (socket == kInvalidSocket) return;
    }
    if (PlatformSocketSetBroadcast(socket, sendTimeoutMs) && data != nullptr && length > 0) {
        PlatformIPv4Address to;
        PlatformBroadcastAddress(&to, port);
        for (int offset = 0; offset < length;) {
            // 20000 bytes leave as datagrams of 8192, 8192 and 3616 bytes. Nothing in them marks
            // their order or number, so a receiver sees three separate messages.
            const uint32_t slice = static_cast<uint32_t>(length - offset) < kSliceSize ? length - offset : kSliceSize;
            const int64_t n =
                PlatformSocketSendTo(socket, data + offset, slice, PlatformAddressOf(to), kPlatformIPv4AddressSize);
            if (n < 0) {
                DbgOutputA(DBG_LEVEL_INFO, "send failed, error(%d) ----\r\n", PlatformSocketError());
                break;
            }
            offset += static_cast<int>(slice);
        }
    }
    if (own) PlatformSocketClose(socket);
}
