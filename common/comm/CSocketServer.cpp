/*
 * Runs a TCP server on four threads that hand each client along: one accepts it, one polls all
 * sockets and cuts incoming bytes into messages, one handles the queued messages, and one frees
 * the record. They share the client list under mClientLock and wake each other by events. Incoming
 * payloads go from socket to per-client queue to dispatch, which calls the listener or relays them
 * to other clients. Sends made on the server's own threads never wait: what the socket does not
 * take is queued in the record and sent by the receive thread. Create starts everything, and Close
 * joins the threads before it frees what they use.
 */
#include "common/comm/CSocketServer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/little_endian_internal.h"
#include "common/comm/SocketConnect.h"
#include "common/comm/SocketRaw.h"
#include "common/comm/socket_output_queue_internal.h"
#include "common/comm/socket_packet_internal.h"
#include "common/comm/socket_packet_reader_internal.h"
#include "common/comm/socket_partial_budget_internal.h"
#include "common/comm/socket_payload_pool_internal.h"
#include "common/comm/socket_rate_internal.h"
#include "common/comm/socket_send_internal.h"
#include "common/comm/socket_thread_guard_internal.h"
#include "common/platform/poll_wake_posix.h"
#include "common/platform/socket_posix.h"

// Upper limit of the idle waits in the receive, dispatch and close passes, so a wake that comes at
// a bad moment costs at most this delay.
static constexpr uint32_t kServerWaitMs = 100;
// 0x400000 bytes is 4 MiB of stack for each of the four threads.
static constexpr int kServerThreadStackSize = 0x400000;
// Receives of one client in one pass at most: a fast sender cannot starve the others.
static constexpr int kReadsPerPass = 16;
// Sends from other threads (which wait until their bytes have left) run under the client lock: a
// client that stops reading is dropped after this long instead of stalling the server's threads
// and Close. The server's own threads never wait: see SocketServerSendStallMs.
static constexpr uint32_t kServerSendTimeoutMs = 5000;
// After an accept that failed for want of descriptors, buffers or memory: the wait before the
// next try, so that a shortage neither spins the thread nor ends it.
static constexpr uint32_t kAcceptBackoffMs = 100;
// At most one trace line a second about packets that a server without relay dropped.
static constexpr uint32_t kDroppedRelayTraceMs = 1000;
// Messages of one client that one dispatch pass handles before it turns to the next client: a
// client with many queued requests must not hold all others until its last one is done.
static constexpr int kDispatchPerClient = 4;

IServerSocketListener::~IServerSocketListener() = default;

// Nonzero keeps the new client; zero makes AcceptPass mark it for closing.
int IServerSocketListener::OnServerAcceptClient(uint64_t, tagCLIENTSOCKETINFO*) { return 1; }

void IServerSocketListener::OnServerCloseClient(uint64_t, tagCLIENTSOCKETINFO*) {}

// Nonzero keeps the connection; zero makes ProcessClientSocketData shut the sender down.
int IServerSocketListener::OnServerReceiveData(uint64_t, tagCLIENTSOCKETINFO*, const void*, int) { return 1; }

// The address of the thread member serves as its identity: it is handed over at the start and
// comes back as the argument of ThreadLoop.
static uint64_t ThreadValue(const CBaseThread* thread) { return reinterpret_cast<uint64_t>(thread); }

CSocketServer::CSocketServer()
    : mServerSocketFD(kInvalidSocket),
      mClientCount(0),
      mRawMode(0),
      mCheckCode(1),
      mRelay(1),
      mDroppedRelays(0),
      mDroppedRelayTraceTime(0),
      mpListener(nullptr),
      mUserData(0),
      mAcceptStopEvent(nullptr, 1),
      mAcceptFailing(false),
      mDispatchMore(false),
      mSendBytes(0),
      mSendRate(0),
      mSendRateTime(0),
      mRecvBytes(0),
      mRecvRate(0),
      mRecvRateTime(0),
      mPayloads(new SocketPayloadPool),
      mPartialBudget(new SocketPartialBudget(kMaxSocketServerPartialBytes, kMaxSocketServerPartialBytesPerAddress)),
      mOwed(new SocketPartialBudget(kMaxSocketServerOwedBytes, kMaxSocketServerOwedBytesPerAddress)),
      mPollWake(kInvalidSocket),
      mDispatchHeld(false) {}

// Must not run on one of the server's own threads, where Close returns without doing anything. A
// listener that is part of a derived object is already destroyed at this point, so such a class
// has to call Close in its own destructor.
CSocketServer::~CSocketServer() { Close(); }

// Restarts the server with the given settings, ending an earlier run first. Returns 1 only when
// the port is bound and all four threads run; on a failure after that point everything started so
// far is closed again.
int CSocketServer::Create(uint16_t port, int raw, int checkCode, IServerSocketListener* listener, uint64_t userData,
                          const char* name) {
    // The call to Close below joins the four threads, and a thread cannot join itself.
    if (SocketThreadScope::IsInside(this)) {
        DbgOutputA(DBG_LEVEL_WARNING, "CSocketServer::Create: refused from its own thread\r\n");
        return 0;
    }
    // Stays held while Close takes the same lock again, so this lock has to be recursive.
    CAutoBaseLock lock(&mServerLock);
    Close();
    const uint64_t socket = SocketCreate(port);
    if (socket == kInvalidSocket) {
        DbgOutputA(DBG_LEVEL_ERROR, "Create MsgServer Socket Failed, error=%d!\r\n", PlatformSocketError());
        Close();
        return 0;
    }
    mPollWake = PlatformPollWakeCreate();
    if (mPollWake == kInvalidSocket) {
        DbgOutputA(DBG_LEVEL_ERROR, "Create MsgServer Socket Failed, error=%d!\r\n", PlatformSocketError());
        // Closed by hand, because mServerSocketFD does not hold the number yet and Close would not
        // find it.
        PlatformSocketClose(socket);
        Close();
        return 0;
    }
    // No client, so no reader, holds part of the old one.
    mPartialBudget.reset(new SocketPartialBudget(SocketPartialBudgetBytes(), SocketPartialBudgetBytes() / 2));
    // The settings are written while no server thread exists. They have to stay above the loop
    // that starts the threads, which read them without a lock.
    mRawMode = raw;
    mCheckCode = checkCode;
    mAcceptFailing = false;
    mDispatchMore = false;
    mpListener = listener;
    mUserData = userData;
    // Has to be set before the accept thread starts: AcceptPass returns 0 and so ends its thread
    // when it finds no listening socket.
    mServerSocketFD = socket;

    const char* tail = name != nullptr ? name : "";
    const struct {
        CBaseThread* thread;
        CBaseEvent* wake;  // reset before its thread starts
        const char* prefix;
    } workers[] = {{&mAcceptThread, &mAcceptStopEvent, "TCPAccept_"},
                   {&mRecvThread, &mRecvIdleEvent, "TCPRecv_"},
                   {&mDispatchThread, &mDispatchEvent, "TCPDispatch_"},
                   {&mCloseThread, &mCloseEvent, "TCPClose_"}};
    for (const auto& worker : workers) {
        // Close has set these events to wake the old threads. A stop event still set would end the
        // new accept thread at its first failed accept.
        if (worker.wake != nullptr) worker.wake->Reset();
        char threadName[128];
        // A long name is cut, not overrun: 127 characters fit, so after the 12 of "TCPDispatch_"
        // up to 115 of the given name remain.
        std::snprintf(threadName, sizeof(threadName), "%s%s", worker.prefix, tail);
        if (StartServerThread(worker.thread, threadName) == 0) {
            // A server missing one of its threads would accept clients it never serves.
            DbgOutputA(DBG_LEVEL_ERROR, "CSocketServer::Create: thread %s failed to start\r\n", threadName);
            // Also stops the threads that did start, and closes the listening socket, which
            // mServerSocketFD holds by now.
            Close();
            return 0;
        }
    }

    DbgOutputA(DBG_LEVEL_INFO, "server bind to(%d), mSocketFD=%d, %s\r\n", port, static_cast<int>(socket),
               raw != 0 ? "raw socket" : "packet socket");
    return 1;
}

// Stops the threads in the direction the data flows: no new clients, then no new messages, then no
// more handling, then no more freeing. Only after that does it destroy the remaining clients. It
// also works on a server that was never created, since Create calls it first.
void CSocketServer::Close() {
    if (SocketThreadScope::IsInside(this)) {
        DbgOutputA(DBG_LEVEL_WARNING, "CSocketServer::Close: refused from its own thread\r\n");
        return;
    }
    CAutoBaseLock lock(&mServerLock);
    // close() does not wake a blocked accept on Linux, and the number could be reused while the
    // accept thread still holds it: shut down, join, then close.
    const uint64_t listening = mServerSocketFD.load();
    // Ends the back-off wait of AcceptPass, which a shutdown of the listening socket would not
    // interrupt.
    mAcceptStopEvent.Set();
    if (listening != kInvalidSocket) PlatformSocketShutdown(listening);
    mAcceptThread.StopThread();
    // From here on IsCreated answers 0 and SendData refuses at once, although client records still
    // exist.
    mServerSocketFD = kInvalidSocket;
    if (listening != kInvalidSocket) PlatformSocketClose(listening);

    // This and the two events below only shorten the stop; the waits they end would run out by
    // themselves after kServerWaitMs.
    mRecvIdleEvent.Set();
    mRecvThread.StopThread();
    mDispatchEvent.Set();
    mDispatchThread.StopThread();
    mCloseEvent.Set();
    mCloseThread.StopThread();

    {
        // Two loops, so that a listener that walks the client list from OnServerCloseClient meets
        // no freed record. Unlike in ClosePass, that callback runs here with the client lock held.
        CAutoBaseLock clients(&mClientLock);
        for (int i = 0; i < mClientList.GetCount(); ++i) {
            DestroyClientSocket(static_cast<tagCLIENTSOCKETINFO*>(const_cast<void*>(mClientList.GetAt(i))));
        }
        for (int i = 0; i < mClientList.GetCount(); ++i) {
            delete static_cast<const tagCLIENTSOCKETINFO*>(mClientList.GetAt(i));
        }
        mClientList.DeleteAll();
        mClientCount = 0;
    }
    // Closed only after the receive thread is joined, since that thread polls it in each pass that
    // has sockets to watch.
    if (mPollWake != kInvalidSocket) PlatformPollWakeClose(mPollWake);
    mPollWake = kInvalidSocket;
    mDispatchHeld = false;
    // Cleared last, because destroying the clients above still reports each of them to the
    // listener.
    mpListener = nullptr;
    mUserData = 0;
}

int CSocketServer::StartServerThread(CBaseThread* thread, const char* name) {
    return thread->StartThread(name, this, ThreadValue(thread), 0, kServerThreadStackSize, 0);
}

int CSocketServer::IsCreated() { return mServerSocketFD.load() != kInvalidSocket ? 1 : 0; }

uint64_t CSocketServer::GetServerFd() { return mServerSocketFD.load(); }

// Hold this lock from looking a record up until the last use of the pointer: ClosePass needs it to
// take a record off the list, and frees the record soon after.
void CSocketServer::LockClient() { mClientLock.Lock(); }

void CSocketServer::UnlockClient() { mClientLock.Unlock(); }

// Reads a counter kept beside the list, so it needs no lock; the value may be out of date as soon
// as it returns.
int CSocketServer::GetClientCount() { return mClientCount.load(); }

tagCLIENTSOCKETINFO* CSocketServer::GetClientSocketInfo_Locked(int index) {
    return static_cast<tagCLIENTSOCKETINFO*>(const_cast<void*>(mClientList.GetAt(index)));
}

// Null when the client has left. A socket number occurs at most once in the list, because a record
// is taken off it before its socket is closed and the number can be given out again.
tagCLIENTSOCKETINFO* CSocketServer::FindClient_Locked(uint64_t socket) {
    for (int i = 0; i < mClientList.GetCount(); ++i) {
        tagCLIENTSOCKETINFO* client = GetClientSocketInfo_Locked(i);
        if (client->socket == socket) return client;
    }
    return nullptr;
}

// Only flags the record and wakes the close thread, so callers may go on using the pointer while
// they hold the client lock. Marking a client twice does no harm.
void CSocketServer::MarkClosing_Locked(tagCLIENTSOCKETINFO* client) {
    client->closing = 1;
    mCloseEvent.Set();
}

// Shuts the connection down without freeing anything: the receive pass marks the client closing
// once poll reports the socket broken. The lookup keeps an outdated number from hitting a socket
// that is not a client of this server.
void CSocketServer::CloseClient(uint64_t socket) {
    CAutoBaseLock lock(&mClientLock);
    if (FindClient_Locked(socket) != nullptr) PlatformSocketShutdown(socket);
}

// Sends one message, with a packet header unless in raw mode. Returns 0 when the client is
// unknown, closing or has just been dropped. On the server's own threads a nonzero result may mean
// only that the rest is queued; on other threads the call waits until the bytes are handed to the
// socket.
int CSocketServer::SendData(uint64_t clientSocket, const void* data, int length) {
    if (data == nullptr || length <= 0) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketServer::SendData: parameter invalid!\r\n");
        return 0;
    }
    if (mServerSocketFD.load() == kInvalidSocket) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketServer::SendData: mServerSocketFD is closed!!\r\n");
        return 0;
    }
    // Broadcasts and relays call this with the lock already held, so the client lock has to be
    // recursive too.
    CAutoBaseLock lock(&mClientLock);
    int sent = 0;
    tagCLIENTSOCKETINFO* client = FindClient_Locked(clientSocket);
    if (client != nullptr && client->closing == 0) {
        if (SocketThreadScope::IsInside(this)) {
            // The receiver gets its own socket value as the destination.
            unsigned char header[kSocketPacketHeaderSize];
            ComposeSocketPacketHeader(header, client->socket, static_cast<uint32_t>(length));
            // A head length of 0 leaves the composed header out in raw mode.
            sent = SendOrOwe_Locked(client, header, mRawMode != 0 ? 0 : kSocketPacketHeaderSize, data, length);
        } else {
            ++client->busy;
            // Bytes queued earlier by the server's own threads must leave first, or this message
            // would land in the middle of a half-sent one.
            if (SendOwedWaiting_Locked(client)) {
                sent = mRawMode != 0 ? SendTCPRawWithin(client->socket, static_cast<const char*>(data), length,
                                                        kServerSendTimeoutMs)
                                     : SendTCPPacketWithin(client->socket, client->socket, data, length,
                                                           kServerSendTimeoutMs);
            }
            // A send that failed may have left part of a packet on the wire, after which the
            // receiver could not find the next packet's start. The connection therefore ends. When
            // closing is already set, the client was dropped on the way.
            if (sent == 0 && client->closing == 0) {
                DbgOutputA(DBG_LEVEL_INFO, "socket %d send data failed\r\n", static_cast<int>(client->socket));
                DropForSend_Locked(client);
            }
            --client->busy;
        }
    }
    UpdateSocketRate(mSendBytes, mSendRate, mSendRateTime, static_cast<uint64_t>(length));
    return sent;
}

// Shuts down but does not close: the socket number stays taken until DestroyClientSocket, so no
// new client can get it while this record is in the list.
void CSocketServer::DropForSend_Locked(tagCLIENTSOCKETINFO* client) {
    PlatformSocketShutdown(client->socket);
    // At once, not at the next poll: its queued requests would each cost another send.
    MarkClosing_Locked(client);
}

static uint64_t OwedBy(const tagCLIENTSOCKETINFO* client) {
    return client->output != nullptr ? client->output->Bytes() : 0;
}

// Sends what the socket takes at once and queues the rest in the record. Returns 1 when the
// message is sent or queued, 0 when the client was dropped. It never waits, so a handler on the
// dispatch thread cannot be held up by a slow reader.
int CSocketServer::SendOrOwe_Locked(tagCLIENTSOCKETINFO* client, const unsigned char* head, uint32_t headLength,
                                    const void* data, int length) {
    const uint64_t total = headLength + static_cast<uint64_t>(length);
    uint64_t sentNow = 0;
    // Behind bytes it owes already, nothing may go first.
    if (OwedBy(client) == 0) {
        const int64_t n = PlatformSocketSendNow2(client->socket, head, headLength, data, static_cast<uint64_t>(length));
        if (n < 0) {
            DbgOutputA(DBG_LEVEL_INFO, "socket %d send data failed, error=%d\r\n", static_cast<int>(client->socket),
                       PlatformSocketError());
            DropForSend_Locked(client);
            return 0;
        }
        sentNow = static_cast<uint64_t>(n);
        if (sentNow == total) return 1;
    }
    // Waiting for a reader that owes this much already would let it hold the server's memory.
    if (OwedBy(client) >= kMaxSocketServerOwedBytesPerClient || mOwed->Held() >= 2 * kMaxSocketServerOwedBytes) {
        DbgOutputA(DBG_LEVEL_INFO, "socket %d send data failed, it owes %llu bytes already (all clients %llu)\r\n",
                   static_cast<int>(client->socket), static_cast<unsigned long long>(OwedBy(client)),
                   static_cast<unsigned long long>(mOwed->Held()));
        DropForSend_Locked(client);
        return 0;
    }
    if (client->output == nullptr) client->output = new SocketOutputQueue;
    // Splits the bytes sent between head and body. With a head of 20 and a body of 100 bytes, 50
    // sent means the whole head and 30 of the body, so 70 are queued; 12 sent means 8 of the head
    // and all 100 of the body remain.
    const uint64_t headSent = sentNow < headLength ? sentNow : headLength;
    const uint64_t bodySent = sentNow - headSent;
    client->output->Append(head + headSent, headLength - headSent, static_cast<const unsigned char*>(data) + bodySent,
                           static_cast<uint64_t>(length) - bodySent, MS_GetTime());
    // Adds exactly the queued bytes under the client's address. SendOwed_Locked and ForgetOwed
    // give them back under the same text, so the ip of a record must not change while it owes
    // anything.
    mOwed->Add(client->ip.GetString(), total - sentNow);
    // The receive thread sends the rest as the socket takes it.
    PlatformPollWakeSignal(mPollWake);
    // The signal above ends a running poll; this event ends the wait of a pass that had no socket
    // to poll. The receive thread may be in either.
    mRecvIdleEvent.Set();
    return 1;
}

// Sends as much of the queue as the socket takes now. The caller holds the client lock; a failed
// send drops the client but leaves the record valid.
void CSocketServer::SendOwed_Locked(tagCLIENTSOCKETINFO* client, uint32_t now) {
    if (OwedBy(client) == 0) return;
    uint64_t sent = 0;
    const bool alive = client->output->SendSome(client->socket, now, &sent);
    if (sent > 0) {
        mOwed->Give(client->ip.GetString(), sent);
        // Only a pass that held a client back needs this wake: the freed bytes may allow its next
        // request.
        if (mDispatchHeld.load()) mDispatchEvent.Set();
    }
    if (!alive) {
        DbgOutputA(DBG_LEVEL_INFO, "socket %d send data failed, error=%d\r\n", static_cast<int>(client->socket),
                   PlatformSocketError());
        DropForSend_Locked(client);
    }
}

// Empties the queue before a waiting send. The limit counts from the last progress, not from the
// start: a client that takes a few bytes every 3 seconds is waited for, one that takes none for 5
// seconds is not. The client lock is held all the while. False means timed out or closing.
bool CSocketServer::SendOwedWaiting_Locked(tagCLIENTSOCKETINFO* client) {
    uint32_t progress = MS_GetTime();
    while (OwedBy(client) > 0 && client->closing == 0) {
        const uint32_t now = MS_GetTime();
        const uint64_t before = OwedBy(client);
        SendOwed_Locked(client, now);
        if (OwedBy(client) < before) {
            // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFB
            // to 5 gives 10.
            progress = now;
        } else if (now - progress >= kServerSendTimeoutMs) {
            return false;
        } else {
            PlatformSocketWaitWritable(client->socket, kServerWaitMs);
        }
    }
    return client->closing == 0;
}

// Drops the unsent bytes and returns their number. ClosePass reaches this without the client lock,
// which is fine for the record, as it is off the list by then; mOwed, however, is used by other
// threads at the same time.
uint64_t CSocketServer::ForgetOwed(tagCLIENTSOCKETINFO* client) {
    if (client->output == nullptr) return 0;
    const uint64_t owed = client->output->Clear();
    mOwed->Give(client->ip.GetString(), owed);
    delete client->output;
    client->output = nullptr;
    if (owed > 0 && mDispatchHeld.load()) mDispatchEvent.Set();
    return owed;
}

// Two limits apply: the client's own debt, and the budget that clients of one address, and all
// clients together, share.
bool CSocketServer::MayDispatch_Locked(const tagCLIENTSOCKETINFO* client) {
    return OwedBy(client) < kMaxSocketServerOwedBytesPerClient && mOwed->Below(client->ip.GetString());
}

// Holds the lock over the whole loop. A client whose send fails is only marked closing, not
// removed, so the index stays valid.
void CSocketServer::BroadcastData(uint64_t exceptSocket, const void* data, int length) {
    CAutoBaseLock lock(&mClientLock);
    for (int i = 0; i < mClientList.GetCount(); ++i) {
        const uint64_t socket = GetClientSocketInfo_Locked(i)->socket;
        if (socket != exceptSocket) SendData(socket, data, length);
    }
}

int CSocketServer::GetSendBytesPerSecond() { return static_cast<int>(mSendRate.load()); }

int CSocketServer::GetRecvBytesPerSecond() { return static_cast<int>(mRecvRate.load()); }

// Runs one pass of the thread that the value names; a result of 0 ends that thread, 1 asks for
// another pass. The scope marks the thread as the server's own for the length of the pass, which
// is how Create and Close refuse it and SendData chooses not to wait.
int CSocketServer::ThreadLoop(uint64_t value) {
    SocketThreadScope scope(this);
    if (value == ThreadValue(&mAcceptThread)) return AcceptPass();
    if (value == ThreadValue(&mRecvThread)) return RecvPass();
    if (value == ThreadValue(&mDispatchThread)) return DispatchPass();
    if (value == ThreadValue(&mCloseThread)) return ClosePass();
    return 0;
}

// Accepts one client, checks the limits, puts the record in the list and only then asks the
// listener. A refused connection is closed at once and the thread goes on.
int CSocketServer::AcceptPass() {
    const uint64_t listening = mServerSocketFD.load();
    if (listening == kInvalidSocket) return 0;
    const uint64_t socket = SocketAccept(listening);
    if (socket == kInvalidSocket) {
        const int error = PlatformSocketError();
        // Only Close ends accepting: a server that stopped after a passing shortage would look
        // alive and never be reachable again.
        if (!PlatformSocketAcceptEnded(error)) {
            // One trace line for a run of failures; at one try per 100 ms it would otherwise be
            // about ten a second.
            if (!mAcceptFailing) {
                DbgOutputA(DBG_LEVEL_INFO, "%s Accept failed, error=%d, trying again\r\n",
                           mAcceptThread.GetThreadName(), error);
            }
            mAcceptFailing = true;
            // Zero means the time ran out, so accept is tried again; otherwise Close has set the
            // event and the thread ends below.
            if (mAcceptStopEvent.Wait(kAcceptBackoffMs) == 0) return 1;
        }
        DbgOutputA(DBG_LEVEL_INFO, "%s Accept failed, exit accept thread!\r\n", mAcceptThread.GetThreadName());
        return 0;
    }
    mAcceptFailing = false;
    if (mClientCount.load() >= kMaxSocketServerClients) {
        DbgOutputA(DBG_LEVEL_INFO, "%s refused socket %d: %d clients already\r\n", mAcceptThread.GetThreadName(),
                   static_cast<int>(socket), kMaxSocketServerClients);
        PlatformSocketClose(socket);
        return 1;
    }
    char ip[32] = "";
    const uint16_t port = GetPeerAddrPort(socket, ip, sizeof(ip));
    // Port 0 is taken as an unknown address. The empty text makes all such clients count as one
    // address in AddressFull_Locked.
    if (port == 0) ip[0] = '\0';
    {
        // Only the accept thread adds clients: the count cannot grow before this one is added.
        CAutoBaseLock lock(&mClientLock);
        if (AddressFull_Locked(ip)) {
            DbgOutputA(DBG_LEVEL_INFO, "%s refused socket %d: %d clients from %s already\r\n",
                       mAcceptThread.GetThreadName(), static_cast<int>(socket), kMaxSocketServerClientsPerAddress, ip);
            PlatformSocketClose(socket);
            return 1;
        }
    }
    // The receive thread reads and writes under the client lock, so a blocking call on one socket
    // would stop the whole server.
    PlatformSocketSetNonBlocking(socket, true);
    DbgOutputA(DBG_LEVEL_INFO, "%s Accept, socket is %d, ip is(%s:%d)!\r\n", mAcceptThread.GetThreadName(),
               static_cast<int>(socket), ip, port);

    auto* client = new tagCLIENTSOCKETINFO{};
    client->socket = socket;
    // Stays invalid until the client sends a handshake packet with its own id.
    client->clientId = kInvalidSocket;
    client->ip.Set(ip);
    client->port = port;
    {
        CAutoBaseLock lock(&mClientLock);
        // Held busy through the accept callback so that the close thread cannot free it meanwhile.
        client->busy = mpListener != nullptr ? 1 : 0;
        mClientList.AddData(client);
        mClientCount = mClientList.GetCount();
        DbgOutputA(DBG_LEVEL_INFO, "Total %d client connected!\r\n", mClientCount.load());
    }
    // Wakes a receive thread that had nothing to poll. If it is in a poll already, the new socket
    // joins at the next pass, at most kServerWaitMs later.
    mRecvIdleEvent.Set();
    if (mpListener != nullptr) {
        // Called without the client lock. The record is in the list already, so the dispatch
        // thread may deliver this client's first data before the callback returns.
        const int accepted = mpListener->OnServerAcceptClient(mUserData, client);
        CAutoBaseLock lock(&mClientLock);
        --client->busy;
        if (accepted == 0) {
            MarkClosing_Locked(client);
        } else if (client->closing != 0) {
            // The close thread skipped the record while it was busy, so it needs a fresh wake.
            mCloseEvent.Set();
        }
    }
    return 1;
}

// Compares addresses as text. Clients marked closing count until ClosePass has taken them off the
// list.
bool CSocketServer::AddressFull_Locked(const char* ip) {
    int count = 0;
    for (int i = 0; i < mClientList.GetCount(); ++i) {
        if (std::strcmp(GetClientSocketInfo_Locked(i)->ip.GetString(), ip) == 0) ++count;
    }
    return count >= kMaxSocketServerClientsPerAddress;
}

// Either limit is enough. They are tested before a receive, not for each packet, so one receive
// may carry the queue past them.
static bool QueueFull(const tagCLIENTSOCKETINFO* client) {
    return client->queue.GetCount() >= kMaxSocketServerQueuedPerClient ||
           client->queuedBytes >= kMaxSocketServerQueuedBytesPerClient;
}

// Judges only a packet that has begun and stopped coming. A client that is silent between packets
// is left alone, as is one in raw mode, which has no reader.
bool CSocketServer::DropIfStalled_Locked(tagCLIENTSOCKETINFO* client, uint32_t now, uint32_t stallMs) {
    if (client->reader == nullptr || client->reader->PartialLength() == 0) return false;
    const uint32_t idle = client->reader->PartialIdleMs(now);
    // A packet that keeps coming is kept however slowly it comes: it holds only what it sent.
    if (idle < stallMs) return false;
    // Its share of the budget is given back at once: until then others' large packets may fail.
    DbgOutputA(DBG_LEVEL_INFO, "socket %d: a packet of %u bytes (%u held) got nothing for %u ms, client dropped\r\n",
               static_cast<int>(client->socket), client->reader->PartialLength(), client->reader->PartialHeld(), idle);
    client->reader->Reset();
    PlatformSocketShutdown(client->socket);
    MarkClosing_Locked(client);
    return true;
}

bool CSocketServer::DropIfSendStalled_Locked(tagCLIENTSOCKETINFO* client, uint32_t now, uint32_t stallMs) {
    const uint32_t idle = client->output != nullptr ? client->output->IdleMs(now) : 0;
    if (OwedBy(client) == 0 || idle < stallMs) return false;
    // However slowly a client reads, it keeps what it is owed; one that takes nothing is gone.
    DbgOutputA(DBG_LEVEL_INFO, "socket %d send data failed, %llu bytes owed and none taken for %u ms\r\n",
               static_cast<int>(client->socket), static_cast<unsigned long long>(OwedBy(client)), idle);
    DropForSend_Locked(client);
    return true;
}

// Builds the poll list under the lock, polls without it so that the other threads can work
// meanwhile, then takes it again to serve the sockets that reported something.
int CSocketServer::RecvPass() {
    std::vector<PlatformPollEntry> entries;
    {
        CAutoBaseLock lock(&mClientLock);
        const uint32_t now = MS_GetTime();
        const uint32_t stallMs = SocketPartialStallMs();
        const uint32_t sendStallMs = SocketServerSendStallMs();
        for (int i = 0; i < mClientList.GetCount(); ++i) {
            tagCLIENTSOCKETINFO* client = GetClientSocketInfo_Locked(i);
            if (client->closing != 0 || DropIfSendStalled_Locked(client, now, sendStallMs)) continue;
            // Writability is asked for only when bytes are owed: an idle socket is nearly always
            // writable, and poll would return at once each time.
            uint32_t wanted = OwedBy(client) > 0 ? kPollWritable : 0;
            // A client with a full queue is not read (its packets cannot progress meanwhile, so
            // they are not judged either) until the dispatch thread has taken some of it.
            if (!QueueFull(client)) {
                if (DropIfStalled_Locked(client, now, stallMs)) continue;
                wanted |= kPollReadable;
            }
            // A client with a full queue that owes nothing is left out altogether; asking for no
            // events could still report a broken socket over and over.
            if (wanted != 0) entries.push_back(PlatformPollEntry{client->socket, 0, 0, wanted});
        }
    }
    if (entries.empty()) {
        mRecvIdleEvent.Wait(kServerWaitMs);
        return 1;
    }
    // Last: a client that owes new bytes ends the wait, so that they leave at once.
    entries.push_back(PlatformPollEntry{mPollWake, 0, 0, kPollReadable});
    const int polled = PlatformSocketPoll(entries.data(), static_cast<int>(entries.size()), kServerWaitMs);
    if (polled == 0) return 1;
    if (polled < 0) {
        DbgOutputA(DBG_LEVEL_INFO, "%s WSAPoll error=%d\r\n", mRecvThread.GetThreadName(), PlatformSocketError());
        return 1;
    }
    // Takes the wake entry off again, as it belongs to no client.
    entries.pop_back();
    // Cleared before the clients are served, so a signal given from now on ends the next poll and
    // is not lost.
    PlatformPollWakeClear(mPollWake);
    CAutoBaseLock lock(&mClientLock);
    const uint32_t now = MS_GetTime();
    for (const PlatformPollEntry& entry : entries) {
        if (entry.events == 0) continue;
        // Looked up again by number, because the record may have been freed while the lock was
        // released for the poll.
        tagCLIENTSOCKETINFO* client = FindClient_Locked(entry.socket);
        if (client == nullptr) {
            DbgOutputA(DBG_LEVEL_INFO, "cannot find client socket by fd:%d\r\n", static_cast<int>(entry.socket));
            continue;
        }
        if ((entry.events & kPollWritable) != 0) SendOwed_Locked(client, now);
        if ((entry.events & kPollReadable) != 0) RecvClientSocketData(client);
        if ((entry.events & kPollBroken) != 0) MarkClosing_Locked(client);
    }
    return 1;
}

// Takes over the buffer. DispatchPass gives it to the payload pool and DestroyClientSocket frees
// it with delete[], so it has to suit both.
void CSocketServer::QueueMessage_Locked(tagCLIENTSOCKETINFO* client, uint64_t destination, unsigned char* data,
                                        int length) {
    client->queue.AddData(new tagCLIENTSOCKETBUFFER{destination, data, length});
    client->queuedBytes += static_cast<uint64_t>(length);
    UpdateSocketRate(mRecvBytes, mRecvRate, mRecvRateTime, static_cast<uint64_t>(length));
}

// Reads what one ready socket has. In raw mode one receive becomes one message; in packet mode
// each complete packet does, and the reader keeps an unfinished one for the next call. A broken
// stream only shuts the socket down here; the record is closed through a later poll.
void CSocketServer::RecvClientSocketData(tagCLIENTSOCKETINFO* client) {
    if (mRawMode != 0) {
        unsigned char* data = nullptr;
        int length = 0;
        if (RecvTCPRaw(client->socket, &data, &length) == 0) PlatformSocketShutdown(client->socket);
        if (data != nullptr && length > 0) {
            // Raw data carries no destination, so it goes to the listener.
            QueueMessage_Locked(client, kSocketDestServer, data, length);
            mDispatchEvent.Set();
        } else {
            delete[] data;
        }
        return;
    }
    if (client->reader == nullptr) {
        // Made at the first data. All readers share one payload pool and one budget for unfinished
        // packets, which is counted by address as well.
        client->reader = new SocketPacketReader(mPayloads.get(), mPartialBudget.get(), client->ip.GetString());
    }
    // Every complete packet is queued, with one wake of the dispatch thread for all of them.
    bool queued = false;
    const bool broken = !client->reader->Drain(client->socket, mCheckCode, kReadsPerPass, [&](SocketPacketView& packet) {
        // The queue owns its payloads: a large one changes owner, a small one is copied out of
        // the reused buffer.
        unsigned char* data = packet.owned.release();
        if (data == nullptr) {
            data = mPayloads->Take(packet.length);
            if (data == nullptr) {
                DbgOutputA(DBG_LEVEL_INFO, "RecvOnePackage: cannot allocate %u bytes\r\n", packet.length);
                return false;
            }
            std::memcpy(data, packet.payload, packet.length);
        }
        QueueMessage_Locked(client, packet.destination, data, static_cast<int>(packet.length));
        queued = true;
        return true;
    });
    // Packets completed before the stream broke are queued and announced too.
    if (queued) mDispatchEvent.Set();
    if (broken) {
        // Gives the unfinished packet's share of the budget back now, not when the record is
        // freed.
        client->reader->Reset();
        PlatformSocketShutdown(client->socket);
    }
}

// The queue must not be empty, as the message is used without a test. The byte count falls by what
// QueueMessage_Locked added.
tagCLIENTSOCKETBUFFER* CSocketServer::TakeMessage_Locked(tagCLIENTSOCKETINFO* client) {
    auto* message = static_cast<tagCLIENTSOCKETBUFFER*>(const_cast<void*>(client->queue.DeleteHead()));
    client->queuedBytes -= static_cast<uint64_t>(message->length);
    return message;
}

// Goes round the clients and handles up to kDispatchPerClient messages of each. If one has 10
// queued and the next has 1, the passes take 4 and 1, then 4, then 2, so the second waits for four
// messages, not ten. Handlers run with the client lock held: a slow one delays reception and
// sending for all clients.
int CSocketServer::DispatchPass() {
    if (!mDispatchMore) mDispatchEvent.Wait(kServerWaitMs);
    std::vector<tagCLIENTSOCKETBUFFER*> done;
    bool more = false;
    bool held = false;
    bool roomMade = false;
    {
        CAutoBaseLock lock(&mClientLock);
        for (int i = 0; i < mClientList.GetCount(); ++i) {
            tagCLIENTSOCKETINFO* client = GetClientSocketInfo_Locked(i);
            const bool wasFull = QueueFull(client);
            // For a closing client the limit of the pass does not count: its whole queue is taken
            // out and dropped. That also holds when closing is set by a reply that failed within
            // this loop.
            for (int n = 0; !client->queue.IsEmpty() && (client->closing != 0 || n < kDispatchPerClient); ++n) {
                // A client that owes much waits until its reader has taken some: its replies must
                // not pile up in memory. The others go on meanwhile.
                if (client->closing == 0 && !MayDispatch_Locked(client)) {
                    held = true;
                    break;
                }
                tagCLIENTSOCKETBUFFER* message = TakeMessage_Locked(client);
                // A client that left, or whose reply could not be sent, is owed nothing more: its
                // queued requests would only hold the others.
                if (client->closing == 0) ProcessClientSocketData(client, message);
                done.push_back(message);
            }
            // A client held back for its debt does not count as more work, or the thread would
            // spin without waiting until the reader takes something.
            if (!client->queue.IsEmpty() && (client->closing != 0 || MayDispatch_Locked(client))) more = true;
            // The receive pass leaves clients with a full queue unread, so it is woken only when
            // one of them has room again.
            if (wasFull && !QueueFull(client)) roomMade = true;
        }
        // Bytes taken from now on wake the next pass (they are taken under the client lock).
        mDispatchHeld = held;
    }
    mDispatchMore = more;
    if (roomMade) mRecvIdleEvent.Set();
    // Released after the lock: that must not hold up reception.
    for (tagCLIENTSOCKETBUFFER* message : done) {
        mPayloads->Give(message->data, static_cast<uint32_t>(message->length));
        delete message;
    }
    return 1;
}

// The first drop is traced at once, later ones with the running total. Drops at 0, 400 and 1200 ms
// give a line with 1 and a line with 3. Only the dispatch thread comes here, so the counters need
// no lock.
void CSocketServer::CountDroppedRelay() {
    ++mDroppedRelays;
    const uint32_t now = MS_GetTime();
    if (mDroppedRelays > 1 && now - mDroppedRelayTraceTime < kDroppedRelayTraceMs) return;
    DbgOutputA(DBG_LEVEL_WARNING, "%s: %llu packets for other clients dropped, this server relays none\r\n",
               mDispatchThread.GetThreadName(), static_cast<unsigned long long>(mDroppedRelays));
    mDroppedRelayTraceTime = now;
}

// Routes one message by its destination and leaves its buffer to the caller. It runs on the
// dispatch thread, so the sends below queue what a socket does not take instead of waiting.
void CSocketServer::ProcessClientSocketData(tagCLIENTSOCKETINFO* sender, tagCLIENTSOCKETBUFFER* message) {
    const uint64_t destination = message->destination;
    // Tested first, so that without relay only packets for the server and handshakes get any
    // further.
    if (mRelay == 0 && destination != kSocketDestServer && destination != kSocketDestHandshake) {
        CountDroppedRelay();
    } else if (destination == kSocketDestAll) {
        // The sender gets its own copy too, unlike with kSocketDestOthers.
        for (int i = 0; i < mClientList.GetCount(); ++i) {
            SendData(GetClientSocketInfo_Locked(i)->socket, message->data, message->length);
        }
    } else if (destination == kSocketDestOthers) {
        BroadcastData(sender->socket, message->data, message->length);
    } else if (destination == kSocketDestServer) {
        if (mpListener != nullptr &&
            mpListener->OnServerReceiveData(mUserData, sender, message->data, message->length) == 0) {
            // Closing is not set here, so requests already queued may still be handled until poll
            // reports the broken socket.
            PlatformSocketShutdown(sender->socket);
        }
    } else if (destination == kSocketDestHandshake) {
        const unsigned char* p = message->data;
        // The length is tested first, so that the fields of a short message are not read. A
        // handshake that does not match is ignored and the connection stays.
        if (message->length >= static_cast<int>(kSocketHandshakeSize) && GetLE32(p) == kSocketHandshakeMagic &&
            GetLE32(p + 4) == kSocketHandshakeVersion) {
            sender->clientId = GetLE64(p + 8);
        }
    } else {
        // Any other value is the socket number of a client on this server; if none has it,
        // SendData returns 0 and the packet is gone.
        SendData(destination, message->data, message->length);
    }
}

// Frees the clients marked closing. One that is busy, for example in its accept callback, stays in
// the list for a later pass.
int CSocketServer::ClosePass() {
    mCloseEvent.Wait(kServerWaitMs);
    CAutoBaseLock lock(&mClientLock);
    for (int i = 0; i < mClientList.GetCount();) {
        tagCLIENTSOCKETINFO* client = GetClientSocketInfo_Locked(i);
        if (client->closing == 0 || client->busy != 0) {
            ++i;
            continue;
        }
        // Taken off the list before its socket is closed, so that a new client given the same
        // number cannot share the list with this record. The next record moves to position i,
        // which is why i is not raised.
        mClientList.DeleteAt(i, 1);
        mClientCount = mClientList.GetCount();
        // Only this thread and Close (after joining it) remove records, so position i stays valid.
        mClientLock.Unlock();
        // Runs without the client lock, so the listener's close callback cannot block the other
        // threads. Clients accepted meanwhile are added at the end of the list.
        DestroyClientSocket(client);
        mClientLock.Lock();
        delete client;
        DbgOutputA(DBG_LEVEL_INFO, "Total %d client connected!\r\n", mClientCount.load());
    }
    return 1;
}

// Tells the listener first and closes the socket last: while the number is still taken, the
// listener can drop what it keeps under it before a new client can get the same one. The record
// itself is left for the caller to delete.
void CSocketServer::DestroyClientSocket(tagCLIENTSOCKETINFO* client) {
    DbgOutputA(DBG_LEVEL_INFO, "Client Socket close, socket=%d\r\n", static_cast<int>(client->socket));
    if (mpListener != nullptr) mpListener->OnServerCloseClient(mUserData, client);
    while (!client->queue.IsEmpty()) {
        auto* message = static_cast<tagCLIENTSOCKETBUFFER*>(const_cast<void*>(client->queue.DeleteHead()));
        delete[] message->data;
        delete message;
    }
    delete client->reader;
    client->reader = nullptr;
    // Returns the unsent bytes to the shared budget; otherwise they would count against this
    // address and all clients for good.
    ForgetOwed(client);
    PlatformSocketShutdown(client->socket);
    PlatformSocketClose(client->socket);
}
