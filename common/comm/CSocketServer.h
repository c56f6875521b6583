#pragma once
// A stream-socket server: accepts any number of clients and serves them with four threads of
// its own (accept, receive, dispatch, close). In packet mode it relays each packet by its
// destination (one client, all, all but the sender, its listener, or the client's handshake);
// in raw mode every received chunk goes to the listener.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseThread.h"
#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/comm/SocketPacket.h"
#include "common/platform/zolt_common_export.h"

class SocketOutputQueue;
class SocketPacketReader;
class SocketPartialBudget;
class SocketPayloadPool;

// Clients one server serves at a time; a connection beyond them is closed at once.
constexpr int kMaxSocketServerClients = 256;
// The part of them one peer address may take, so that one host cannot lock all others out.
constexpr int kMaxSocketServerClientsPerAddress = kMaxSocketServerClients / 4;
// Received messages one client may have waiting for the dispatch thread; the server reads no
// more from it (its peer's sends then wait) until the dispatch thread has taken some.
constexpr int kMaxSocketServerQueuedPerClient = 16;
constexpr uint64_t kMaxSocketServerQueuedBytesPerClient = 16ull << 20;
// Bytes one packet-mode server holds, across its clients, for payloads still arriving: a payload
// holds what has come of it (its buffer grows with its bytes), and a client whose payload would
// pass the bound is dropped. Room for two payloads of the largest size.
constexpr uint64_t kMaxSocketServerPartialBytes = 512ull << 20;
// The part of it that the clients of one peer address share: one payload of the largest size.
constexpr uint64_t kMaxSocketServerPartialBytesPerAddress = kMaxSocketServerPartialBytes / 2;
// Bytes sent on the server's own threads that a client's socket did not take at once wait for
// it, and leave as it reads. A client's further messages are not dispatched while it owes this
// much, and a packet for it (a relay, a broadcast) then drops it instead of waiting.
constexpr uint64_t kMaxSocketServerOwedBytesPerClient = 4ull << 20;
// What all clients owe together: no client's messages are dispatched while they owe this much,
// nor those of one peer address while its clients owe half of it; a packet that finds twice this
// much owed drops its receiver.
constexpr uint64_t kMaxSocketServerOwedBytes = 256ull << 20;
constexpr uint64_t kMaxSocketServerOwedBytesPerAddress = kMaxSocketServerOwedBytes / 2;

// One received message waiting for the dispatch thread.
struct tagCLIENTSOCKETBUFFER {
    uint64_t destination;  // the packet's destination, or kSocketDestServer for raw data
    unsigned char* data;  // owned (new[])
    int length;
};

// One accepted client, owned by the server; listeners read it.
struct tagCLIENTSOCKETINFO {
    uint64_t socket;  // non-blocking; the key by which clients are found
    uint64_t clientId;  // all ones until the client's handshake arrives
    CBaseStringA ip;  // empty when it could not be read
    uint16_t port;
    int closing;  // 1 once the client is to be removed
    int busy;  // sends (or the accept callback) in progress: not removed meanwhile
    uint64_t userData;  // the listener's own, 0 at accept
    CPtrListCtrl queue;  // of tagCLIENTSOCKETBUFFER*
    SocketPacketReader* reader;  // packet-mode reception, made at the first receive
    uint64_t queuedBytes;  // the payload bytes in queue
    SocketOutputQueue* output;  // what its socket did not take at once, made at the first such send
};

class ZOLT_COMMON_API IServerSocketListener {
public:
    virtual ~IServerSocketListener();
    // On the accept thread, without the client lock. 0 removes the client.
    virtual int OnServerAcceptClient(uint64_t userData, tagCLIENTSOCKETINFO* client);
    // Once per accepted client: on the close thread without the client lock, or in Close with it.
    virtual void OnServerCloseClient(uint64_t userData, tagCLIENTSOCKETINFO* client);
    // On the dispatch thread with the client lock held. 0 shuts that client down.
    virtual int OnServerReceiveData(uint64_t userData, tagCLIENTSOCKETINFO* client, const void* data, int length);
};

class ZOLT_COMMON_API CSocketServer : public IThreadFuncInterface {
public:
    CSocketServer();
    ~CSocketServer() override;
    CSocketServer(const CSocketServer&) = delete;
    CSocketServer& operator=(const CSocketServer&) = delete;

    int ThreadLoop(uint64_t value) override;
    virtual uint64_t SocketCreate(uint16_t port) = 0;
    virtual uint64_t SocketAccept(uint64_t listeningSocket) = 0;

    // Listens and starts the threads "TCPAccept_", "TCPRecv_", "TCPDispatch_" and "TCPClose_"
    // + name; 1 on success. A thread that fails to start gives 0 with everything closed again.
    int Create(uint16_t port, int raw, int checkCode, IServerSocketListener* listener, uint64_t userData,
               const char* name);
    // Stops everything; every client gets its OnServerCloseClient.
    void Close();
    int IsCreated();
    uint64_t GetServerFd();
    void LockClient();
    void UnlockClient();
    int GetClientCount();
    // The record at that position, null out of range; hold LockClient around the walk.
    tagCLIENTSOCKETINFO* GetClientSocketInfo_Locked(int index);
    // Shuts that client down; it is then removed the normal way.
    void CloseClient(uint64_t socket);
    // One packet (whose destination is the receiver's own socket) or raw bytes to one client.
    // From another thread: 1 once every byte has left. From the server's own threads (listener
    // callbacks, the relay), which never wait for a client's socket: 1 once the bytes have left
    // or wait, in order, for the client to read them (it gets them whole unless it is dropped:
    // nothing left for the send stall bound, or it owes too much already).
    int SendData(uint64_t clientSocket, const void* data, int length);
    // SendData to every client but exceptSocket (kInvalidSocket: to every client).
    void BroadcastData(uint64_t exceptSocket, const void* data, int length);
    int GetSendBytesPerSecond();
    int GetRecvBytesPerSecond();

protected:
    // Starts one of the server's threads with this object as its body; 1 when it runs.
    virtual int StartServerThread(CBaseThread* thread, const char* name);
    // Packet mode relays by default. 0 makes the server take only what is addressed to itself
    // (its listener's packets, handshakes) and drop, counting, packets meant for other clients.
    // Set before Create.
    void SetRelay(int relay) { mRelay = relay; }

private:
    int AcceptPass();
    int RecvPass();
    int DispatchPass();
    int ClosePass();
    tagCLIENTSOCKETINFO* FindClient_Locked(uint64_t socket);
    void MarkClosing_Locked(tagCLIENTSOCKETINFO* client);
    void RecvClientSocketData(tagCLIENTSOCKETINFO* client);
    bool DropIfStalled_Locked(tagCLIENTSOCKETINFO* client, uint32_t now, uint32_t stallMs);
    bool DropIfSendStalled_Locked(tagCLIENTSOCKETINFO* client, uint32_t now, uint32_t stallMs);
    void DropForSend_Locked(tagCLIENTSOCKETINFO* client);
    int SendOrOwe_Locked(tagCLIENTSOCKETINFO* client, const unsigned char* head, uint32_t headLength,
                         const void* data, int length);
    bool SendOwedWaiting_Locked(tagCLIENTSOCKETINFO* client);
    void SendOwed_Locked(tagCLIENTSOCKETINFO* client, uint32_t now);
    bool MayDispatch_Locked(const tagCLIENTSOCKETINFO* client);
    uint64_t ForgetOwed(tagCLIENTSOCKETINFO* client);
    void CountDroppedRelay();
    void QueueMessage_Locked(tagCLIENTSOCKETINFO* client, uint64_t destination, unsigned char* data, int length);
    tagCLIENTSOCKETBUFFER* TakeMessage_Locked(tagCLIENTSOCKETINFO* client);
    bool AddressFull_Locked(const char* ip);
    void ProcessClientSocketData(tagCLIENTSOCKETINFO* sender, tagCLIENTSOCKETBUFFER* message);
    void DestroyClientSocket(tagCLIENTSOCKETINFO* client);

    CBaseLock mServerLock;
    std::atomic<uint64_t> mServerSocketFD;
    std::atomic<int> mClientCount;
    int mRawMode;
    int mCheckCode;
    int mRelay;
    uint64_t mDroppedRelays;  // dispatch thread only, like the time below
    uint32_t mDroppedRelayTraceTime;
    IServerSocketListener* mpListener;
    uint64_t mUserData;
    CBaseThread mAcceptThread;
    CBaseEvent mAcceptStopEvent;  // manual reset: set by Close, ends the back-off after a failed accept
    bool mAcceptFailing;  // accept thread only: the last accept failed
    CBaseEvent mRecvIdleEvent;
    CBaseThread mRecvThread;
    CBaseEvent mDispatchEvent;
    CBaseThread mDispatchThread;
    bool mDispatchMore;  // dispatch thread only: messages were left for the next pass
    CBaseEvent mCloseEvent;
    CBaseThread mCloseThread;
    CBaseLock mClientLock;
    CPtrArrayCtrl mClientList;
    std::atomic<uint64_t> mSendBytes;
    std::atomic<uint32_t> mSendRate;
    std::atomic<uint32_t> mSendRateTime;
    std::atomic<uint64_t> mRecvBytes;
    std::atomic<uint32_t> mRecvRate;
    std::atomic<uint32_t> mRecvRateTime;
    std::unique_ptr<SocketPayloadPool> mPayloads;  // payloads go back here once dispatched
    std::unique_ptr<SocketPartialBudget> mPartialBudget;  // shared by the readers of all clients
    std::unique_ptr<SocketPartialBudget> mOwed;  // what clients owe, by address
    uint64_t mPollWake;  // ends the receive thread's poll when a client owes new bytes
    std::atomic<bool> mDispatchHeld;  // messages wait for clients to take what they owe
};
