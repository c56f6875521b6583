/*
 * Gives the base client its two transport steps: making a TCP socket, and connecting it within a
 * fixed time limit while passing on the caller's cancel flag.
 */
#include "common/comm/CTCPSocketClient.h"

#include "common/comm/SocketConnect.h"
#include "common/platform/socket_posix.h"

static constexpr uint64_t kTcpConnectTimeoutMs = 5000;

CTCPSocketClient::CTCPSocketClient() = default;

// Stops the receive thread while this object is still whole.
CTCPSocketClient::~CTCPSocketClient() { Close(); }

uint64_t CTCPSocketClient::SocketCreate() { return PlatformSocketCreateTcp(); }

int CTCPSocketClient::SocketConnect(uint64_t socket, const char* host, uint16_t port, int* cancel) {
    return AsyncConnect(socket, host, port, kTcpConnectTimeoutMs, cancel);
}
