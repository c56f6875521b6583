#pragma once
// The socket server over Bluetooth RFCOMM: the local radio's channel 1, backlog 10, whatever port
// Create is given. No service record is published for the channel.
#include "common/comm/CSocketServer.h"

class ZOLT_COMMON_API CBTHSocketServer : public CSocketServer {
public:
    CBTHSocketServer();
    ~CBTHSocketServer() override;
    uint64_t SocketCreate(uint16_t port) override;
    uint64_t SocketAccept(uint64_t listeningSocket) override;
};
