#pragma once
// The socket server over IPv4 TCP: every local address at the port, backlog 10.
#include "common/comm/CSocketServer.h"

class ZOLT_COMMON_API CTCPSocketServer : public CSocketServer {
public:
    CTCPSocketServer();
    ~CTCPSocketServer() override;

    uint64_t SocketCreate(uint16_t port) override;
    uint64_t SocketAccept(uint64_t listeningSocket) override;
};
