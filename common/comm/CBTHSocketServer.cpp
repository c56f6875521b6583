/*
 * Opens a listening Bluetooth socket on a fixed channel and accepts clients from it; each failure
 * is logged and returned as kInvalidSocket with the socket error kept for the caller.
 */
#include "common/comm/CBTHSocketServer.h"

#include "common/base/DbgOutput.h"
#include "common/platform/bluetooth_posix.h"
#include "common/platform/socket_posix.h"

namespace {
constexpr int kServerChannel = 1;
constexpr int kListenBacklog = 10;
constexpr int kFailedBind = 2;
}  // namespace

CBTHSocketServer::CBTHSocketServer() = default;
// Stops the threads while this object is still whole.
CBTHSocketServer::~CBTHSocketServer() { Close(); }

uint64_t CBTHSocketServer::SocketCreate(uint16_t) {
    const PlatformBluetoothOps& bluetooth = PlatformBluetooth();
    const uint64_t socket = bluetooth.create();
    if (socket == kInvalidSocket) {
        // Saved before logging and put back afterwards, since calls in between may change the
        // current socket error.
        const int error = PlatformSocketError();
        DbgOutputA(DBG_LEVEL_ERROR, "Create MsgServer Socket Failed, error=%d!\r\n", error);
        PlatformSocketSetError(error);
        return kInvalidSocket;
    }
    // The result is 0 on success, otherwise the step that failed: 2 selects the bind message,
    // other values the listen message.
    const int failedStep = bluetooth.bindListen(socket, kServerChannel, kListenBacklog);
    if (failedStep == 0) return socket;
    const int error = PlatformSocketError();
    if (failedStep == kFailedBind)
        DbgOutputA(DBG_LEVEL_ERROR, "Server Bind BTH Failed, error=%d\r\n", error);
    else
        DbgOutputA(DBG_LEVEL_ERROR, "MsgServer Listen Failed, error=%d\r\n", error);
    // The socket is closed before the error is restored, so that closing cannot overwrite it.
    PlatformSocketClose(socket);
    PlatformSocketSetError(error);
    return kInvalidSocket;
}

uint64_t CBTHSocketServer::SocketAccept(uint64_t listeningSocket) {
    return PlatformBluetooth().accept(listeningSocket);
}
