/*
 * Opens the listening TCP socket and accepts connections on it through the platform layer, logging
 * which step failed when listening cannot start.
 */
#include "common/comm/CTCPSocketServer.h"

#include "common/base/DbgOutput.h"
#include "common/platform/socket_posix.h"

static constexpr int kListenBacklog = 10;

CTCPSocketServer::CTCPSocketServer() = default;

// Stops the threads while this object is still whole.
CTCPSocketServer::~CTCPSocketServer() { Close(); }

uint64_t CTCPSocketServer::SocketCreate(uint16_t port) {
    int failedStep = 0;
    const uint64_t socket = PlatformSocketListen(port, kListenBacklog, &failedStep);
    if (socket != kInvalidSocket) return socket;
    // Read before any logging and put back afterwards, because the log calls may overwrite the
    // error that a caller can still query after kInvalidSocket.
    const int error = PlatformSocketError();
    if (failedStep == 1) DbgOutputA(DBG_LEVEL_ERROR, "Create MsgServer Socket Failed, error=%d!\r\n", error);
    if (failedStep == 2) DbgOutputA(DBG_LEVEL_ERROR, "Server Bind Port : %d Failed, error=%d\r\n", port, error);
    if (failedStep == 3) DbgOutputA(DBG_LEVEL_ERROR, "MsgServer Listen Failed, error=%d\r\n", error);
    PlatformSocketSetError(error);
    return kInvalidSocket;
}

uint64_t CTCPSocketServer::SocketAccept(uint64_t listeningSocket) { return PlatformSocketAccept(listeningSocket); }
