#pragma once
// The socket client over IPv4 TCP, connecting within 5000 ms.
#include "common/comm/CSocketClient.h"

class ZOLT_COMMON_API CTCPSocketClient : public CSocketClient {
public:
    CTCPSocketClient();
    ~CTCPSocketClient() override;

    uint64_t SocketCreate() override;
    int SocketConnect(uint64_t socket, const char* host, uint16_t port, int* cancel) override;
};
