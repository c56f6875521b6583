#pragma once
// A stream-socket client: connects once, receives on its own thread and reports data and the
// disconnect to a listener; any thread may send. Packet mode frames every message with a
// destination and introduces itself with the socket handshake; raw mode passes bytes as they are.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseThread.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/comm/SocketPacket.h"
#include "common/platform/zolt_common_export.h"

class SocketPacketReader;
class SocketPayloadPool;

class ZOLT_COMMON_API IClientSocketListener {
public:
    virtual ~IClientSocketListener();
    // Runs on the receive thread; data is valid only during the call. 0 shuts the connection down.
    virtual int OnClientReceiveData(uint64_t userData, uint64_t socket, const void* data, int length);
    virtual void OnClientDisconnectFromServer(uint64_t userData, uint64_t socket);
};

class ZOLT_COMMON_API CSocketClient : public IThreadFuncInterface {
public:
    CSocketClient();
    ~CSocketClient() override;
    CSocketClient(const CSocketClient&) = delete;
    CSocketClient& operator=(const CSocketClient&) = delete;

    int ThreadLoop(uint64_t value) override;
    virtual uint64_t SocketCreate() = 0;
    virtual int SocketConnect(uint64_t socket, const char* host, uint16_t port, int* cancel) = 0;

    // Connects and starts the receive thread named "TCPRecv_" + name; 1 when connected. A thread
    // that fails to start gives 0 with the connection closed again.
    int Create(const char* host, uint16_t port, int raw, int checkCode, IClientSocketListener* listener,
               uint64_t userData, const char* name);
    // Ends the connection and the thread; a Create waiting in its connect gives up.
    void Close();
    int IsConnect();
    uint64_t GetSocketFd();
    // One packet to the destination (packet mode) or the raw bytes; 1 when sent.
    int SendData(uint64_t destination, const void* data, int length);
    int GetSendBytesPerSecond();
    int GetRecvBytesPerSecond();

protected:
    // Starts the receive thread with this object as its body; 1 when it runs.
    virtual int StartReceiveThread(const char* name);
    // Called by Close once the connection is taken away, before the receive thread is joined:
    // the disconnect report never comes for a connection that Close ends, so whoever waits for
    // a reply must be released here.
    virtual void OnClosing();

private:
    void RecvClientSocketData(uint64_t socket);
    int SendHandshake(uint64_t socket);
    // The socket for a send, counted so that it is not closed under the sender; kInvalidSocket
    // when there is none. Every successful acquire is paired with ReleaseSendSocket.
    uint64_t AcquireSendSocket();
    void ReleaseSendSocket();
    // Marks the socket absent and returns it; only the caller that took it closes it.
    uint64_t TakeSocket();
    void CloseTakenSocket(uint64_t socket);

    CBaseLock mClientLock;
    std::atomic<uint64_t> mSocketFD;
    std::unique_ptr<SocketPayloadPool> mPayloads;  // large payloads, reused once delivered
    std::unique_ptr<SocketPacketReader> mReader;  // the receive thread's
    int mCancel;  // written by Close on any thread, read by the connect: __atomic access only
    int mRawMode;
    int mCheckCode;
    IClientSocketListener* mpListener;
    uint64_t mUserData;
    CBaseThread mRecvThread;
    std::atomic<uint64_t> mSendBytes;
    std::atomic<uint32_t> mSendRate;
    std::atomic<uint32_t> mSendRateTime;
    std::atomic<uint64_t> mRecvBytes;
    std::atomic<uint32_t> mRecvRate;
    std::atomic<uint32_t> mRecvRateTime;
    std::mutex mSocketMutex;
    std::condition_variable mSendersDone;
    int mSenders;
};
