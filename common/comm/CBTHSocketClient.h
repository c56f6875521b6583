#pragma once
// The socket client over Bluetooth RFCOMM: Create's host is the device's name, found by a fresh
// inquiry (names compared without regard to case); the connection goes to the channel of the
// device's serial-port service. The connect blocks without a time-out of its own, and Close waits
// for it to end.
#include "common/comm/CSocketClient.h"

class ZOLT_COMMON_API CBTHSocketClient : public CSocketClient {
public:
    CBTHSocketClient();
    ~CBTHSocketClient() override;
    uint64_t SocketCreate() override;
    // port and cancel are not used.
    int SocketConnect(uint64_t socket, const char* deviceName, uint16_t port, int* cancel) override;
};
