/*
 * Connects a socket under a time limit by starting the connect in non-blocking mode and waiting in
 * slices. AsyncConnect first gets four address bytes from HostAddress, which may resolve a name,
 * then switches the mode, lets ConnectWithin wait and switches back. The time limit and the cancel
 * flag apply to that wait, not to the name resolution before it. The other two functions pass on
 * platform queries about a socket's state and peer.
 */
#include "common/comm/SocketConnect.h"

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "common/comm/SocketAddress.h"
#include "common/comm/socket_address_internal.h"
#include "common/platform/socket_posix.h"

static constexpr uint32_t kConnectSliceMs = 100;

// The host as four address bytes, resolved when it is no dotted address.
static bool HostAddress(const char* host, unsigned char address[4]) {
    bool empty = false;
    CBaseStringA resolved;
    // Dotted text skips the resolver; a resolved address comes back as text and goes through the
    // same parser to become bytes.
    if (!ParseSocketAddrV4(host, address, &empty)) {
        if (ResolveHostname(host, &resolved) == 0) return false;
        if (!ParseSocketAddrV4(resolved.GetString(), address, &empty)) return false;
    }
    // A system parser reads "1..2.3" as 255.255.255.255: such text is no address to connect to.
    if (empty) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: empty part in address %s\r\n", "AsyncConnect", host);
        return false;
    }
    return true;
}

static int ConnectWithin(uint64_t socket, const unsigned char address[4], uint16_t port, uint64_t timeoutMs,
                         int* cancel) {
    const int started = PlatformSocketConnectStart(socket, address, port);
    // Nonzero means settled at once, with a positive value for connected; 0 goes on to the wait
    // below.
    if (started != 0) return started > 0 ? 1 : 0;
    // Whole slices only: 250 ms gives 2 slices or 200 ms, and 50 ms is raised to 1 slice or 100
    // ms.
    uint64_t slices = timeoutMs / kConnectSliceMs;
    if (slices == 0) slices = 1;
    for (uint64_t i = 0; i < slices; ++i) {
        // Written by Close on another thread while this waits.
        if (cancel != nullptr && __atomic_load_n(cancel, __ATOMIC_ACQUIRE) != 0) {
            DbgOutputA(DBG_LEVEL_WARNING, "%s: cancel connect\r\n", "AsyncConnect");
            return 0;
        }
        const int ready = PlatformSocketWaitWritable(socket, kConnectSliceMs);
        if (ready < 0) return 0;
        // Writable tells only that the attempt has ended; a refused connect shows up the same way,
        // and the pending error tells the two apart.
        if (ready > 0) return PlatformSocketPendingError(socket) == 0 ? 1 : 0;
    }
    return 0;
}

int AsyncConnect(uint64_t socket, const char* host, uint16_t port, uint64_t timeoutMs, int* cancel) {
    unsigned char address[4];
    if (host == nullptr || !HostAddress(host, address)) return 0;
    if (!PlatformSocketSetNonBlocking(socket, true)) return 0;
    const int result = ConnectWithin(socket, address, port, timeoutMs, cancel);
    // ConnectWithin has several returns; this line runs after each of them, so success and failure
    // both restore blocking mode.
    PlatformSocketSetNonBlocking(socket, false);
    return result;
}

int IsSocketClosed(uint64_t socket) { return PlatformSocketClosed(socket); }

uint16_t GetPeerAddrPort(uint64_t socket, char* ipOut, int ipOutSize) {
    uint16_t port = 0;
    if (!PlatformSocketPeer(socket, ipOut, ipOutSize, &port)) {
        DbgOutputA(DBG_LEVEL_ERROR, "getpeername of socket %d error:%d\r\n", static_cast<int>(socket),
                   PlatformSocketError());
        return 0;
    }
    return port;
}
