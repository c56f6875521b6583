#pragma once
// A bound IPv4 datagram socket with broadcast enabled that reports every datagram it receives to
// a listener from its own thread ("UDP_" + name). SendData broadcasts one datagram to
// 255.255.255.255 at the bound port.
//
// Linux delivers broadcasts only to sockets bound to 0.0.0.0 (or to the broadcast address): a
// socket bound to a unicast address receives none, its own included.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseThread.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API IUDPSocketListener {
public:
    virtual ~IUDPSocketListener();
    // Runs on the receive thread without any lock held; data is valid only during the call.
    // Close and Create of the same socket are refused from here.
    virtual void OnUDPDataReceived(uint64_t userData, const void* data, int length);
};

class ZOLT_COMMON_API CUDPSocket : public IThreadFuncInterface {
public:
    CUDPSocket();
    ~CUDPSocket() override;
    CUDPSocket(const CUDPSocket&) = delete;
    CUDPSocket& operator=(const CUDPSocket&) = delete;

    int ThreadLoop(uint64_t value) override;
    // Binds to the dotted IPv4 address (null or "0.0.0.0": every local address) and the port and
    // starts the receive thread; 1 on success. Datagrams from the bound address itself are
    // dropped when a specific address was bound.
    int Create(const char* bindAddress, uint16_t port, IUDPSocketListener* listener, uint64_t userData,
               const char* name);
    // Closes the socket and stops the thread; the listener is forgotten.
    void Close();
    // One datagram to 255.255.255.255 at the bound port; 1 when sent. A failed send closes the
    // socket.
    int SendData(const void* data, int length);

private:
    int Bind(const char* address, uint16_t port);
    // Marks the socket absent under the send lock and returns it.
    uint64_t TakeSocket();

    CBaseLock mSocketLock;
    std::atomic<uint64_t> mSocketFD;
    uint16_t mPort;
    IUDPSocketListener* mpListener;
    uint64_t mUserData;
    CBaseThread mRecvThread;
    char mBindAddr[16];
    // Covers reading the descriptor and sending with it, so Close never closes it under a send.
    std::mutex mSendLock;
    // The bound address as bytes when a specific one was bound (the own-address filter).
    std::atomic<bool> mFilterOwn;
    uint8_t mBindBytes[4];
};
