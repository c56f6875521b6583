/*
 * Runs a TCP client connection whose receive thread hands raw bytes or whole packets to a
 * listener, while other threads send. The main concern is who may close the socket. Senders count
 * themselves in under a mutex, and whoever takes the socket out of its field, the closing caller
 * or the receive thread, becomes the one to close it after the senders have left. Errors elsewhere
 * only shut the socket down; the receive thread then sees it broken, reports the disconnect and
 * closes it. Create and Close are serialised by a re-entrant lock and refused on the receive
 * thread, which they would have to join.
 */
#include "common/comm/CSocketClient.h"

#include <cstdio>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/base/little_endian_internal.h"
#include "common/comm/SocketRaw.h"
#include "common/comm/socket_packet_reader_internal.h"
#include "common/comm/socket_payload_pool_internal.h"
#include "common/comm/socket_rate_internal.h"
#include "common/comm/socket_thread_guard_internal.h"
#include "common/platform/socket_posix.h"

// Bounds how long an idle receive thread goes without looking at mSocketFD again.
static constexpr uint32_t kRecvPollMs = 100;
static constexpr int kRecvThreadStackSize = 0x400000;
// Receives in one pass at most, so that a stop is seen between passes.
static constexpr int kReadsPerPass = 16;

IClientSocketListener::~IClientSocketListener() = default;

// A result of 1 keeps the connection; 0 from an override makes the receive thread shut the socket
// down.
int IClientSocketListener::OnClientReceiveData(uint64_t, uint64_t, const void*, int) { return 1; }

void IClientSocketListener::OnClientDisconnectFromServer(uint64_t, uint64_t) {}

CSocketClient::CSocketClient()
    : mSocketFD(kInvalidSocket),
      mPayloads(new SocketPayloadPool),
      mReader(new SocketPacketReader(mPayloads.get())),
      mCancel(0),
      mRawMode(0),
      mCheckCode(1),
      mpListener(nullptr),
      mUserData(0),
      mSendBytes(0),
      mSendRate(0),
      mSendRateTime(0),
      mRecvBytes(0),
      mRecvRate(0),
      mRecvRateTime(0),
      mSenders(0) {}

CSocketClient::~CSocketClient() { Close(); }

// Check and count happen under one mutex, so a sender is either counted before the socket is
// taken, and the close waits for it, or it gets kInvalidSocket. Only a valid result is counted and
// needs a matching ReleaseSendSocket.
uint64_t CSocketClient::AcquireSendSocket() {
    std::lock_guard<std::mutex> lock(mSocketMutex);
    const uint64_t socket = mSocketFD.load();
    if (socket != kInvalidSocket) ++mSenders;
    return socket;
}

void CSocketClient::ReleaseSendSocket() {
    std::lock_guard<std::mutex> lock(mSocketMutex);
    if (--mSenders == 0) mSendersDone.notify_all();
}

// Of several callers only one gets the valid value, and with it the duty to pass it to
// CloseTakenSocket. From then on new senders are turned away.
uint64_t CSocketClient::TakeSocket() {
    std::lock_guard<std::mutex> lock(mSocketMutex);
    return mSocketFD.exchange(kInvalidSocket);
}

// The socket must already have been taken out of mSocketFD; otherwise new senders could keep the
// count above zero and the wait might not end.
void CSocketClient::CloseTakenSocket(uint64_t socket) {
    if (socket == kInvalidSocket) return;
    PlatformSocketShutdown(socket);  // wakes a sender waiting for room
    {
        // Linux reuses the number at once: no send may still hold it when it is closed.
        std::unique_lock<std::mutex> lock(mSocketMutex);
        mSendersDone.wait(lock, [this] { return mSenders == 0; });
    }
    PlatformSocketClose(socket);
}

int CSocketClient::Create(const char* host, uint16_t port, int raw, int checkCode, IClientSocketListener* listener,
                          uint64_t userData, const char* name) {
    if (SocketThreadScope::IsInside(this)) {
        DbgOutputA(DBG_LEVEL_WARNING, "CSocketClient::Create: refused from its own receive thread\r\n");
        return 0;
    }
    CAutoBaseLock lock(&mClientLock);
    Close();
    // The Close above has just raised this flag; left at 1 it would abort the connect below.
    __atomic_store_n(&mCancel, 0, __ATOMIC_RELEASE);
    if (host == nullptr || host[0] == '\0') return 0;

    const uint64_t socket = SocketCreate();
    if (socket == kInvalidSocket) {
        DbgOutputA(DBG_LEVEL_ERROR, "tcp client socket create fail, errno=%d\r\n", PlatformSocketError());
        return 0;
    }
    if (SocketConnect(socket, host, port, &mCancel) == 0) {
        DbgOutputA(DBG_LEVEL_ERROR, "AsyncConnect %s failed, errno=%d\r\n", host, PlatformSocketError());
        PlatformSocketShutdown(socket);
        PlatformSocketClose(socket);
        return 0;
    }
    PlatformSocketSetNonBlocking(socket, true);
    // No receive thread is running at this point, so the reader and the settings it uses can be
    // changed without further locking.
    mReader->Reset();
    mRawMode = raw;
    mCheckCode = checkCode;
    mpListener = listener;
    mUserData = userData;
    // Published before the thread starts, because a receive thread that finds no socket ends at
    // once.
    mSocketFD = socket;

    char threadName[128];
    // The buffer leaves room for 119 characters of the name after the 8 of the prefix; a longer
    // one is cut.
    std::snprintf(threadName, sizeof(threadName), "TCPRecv_%s", name != nullptr ? name : "");
    if (StartReceiveThread(threadName) == 0) {
        // Nothing would ever read the socket or report its end.
        DbgOutputA(DBG_LEVEL_ERROR, "CSocketClient::Create: thread %s failed to start\r\n", threadName);
        Close();
        return 0;
    }

    // A failed handshake does not make Create return 0: the connection is then already gone or has
    // been shut down, and its end comes through the receive thread.
    if (raw == 0 && SendHandshake(socket) == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketClient::SendData: Failed, sock=%d!!\r\n", static_cast<int>(socket));
    }
    DbgOutputA(DBG_LEVEL_INFO, "client connect to(%s), mSocketFD=%d, %s\r\n", host, static_cast<int>(socket),
               raw != 0 ? "raw socket" : "packet socket");
    return 1;
}

// Close calls this after taking the socket and before joining the receive thread.
void CSocketClient::OnClosing() {}

int CSocketClient::StartReceiveThread(const char* name) {
    return mRecvThread.StartThread(name, this, 0, 0, kRecvThreadStackSize, 0);
}

int CSocketClient::SendHandshake(uint64_t socket) {
    // The fields take 4, 4 and 8 bytes in little-endian order, the last being this side's socket
    // number.
    unsigned char handshake[kSocketHandshakeSize];
    PutLE32(handshake, kSocketHandshakeMagic);
    PutLE32(handshake + 4, kSocketHandshakeVersion);
    PutLE64(handshake + 8, socket);
    // The receive thread may already have dropped a connection the peer closed at once. Only a
    // socket that was counted as held is released: a release without a hold would leave the count
    // below zero, and every later close would wait for it for ever.
    const uint64_t held = AcquireSendSocket();
    if (held != socket) {
        if (held != kInvalidSocket) ReleaseSendSocket();
        return 0;
    }
    const int sent = SendTCPPacket(socket, kSocketDestHandshake, handshake, kSocketHandshakeSize);
    if (sent != 0) {
        UpdateSocketRate(mSendBytes, mSendRate, mSendRateTime, kSocketHandshakeSize);
    } else {
        // Only a shutdown: the socket stays in its field, so the receive thread can take, report
        // and close it.
        PlatformSocketShutdown(socket);
    }
    ReleaseSendSocket();
    return sent;
}

void CSocketClient::Close() {
    if (SocketThreadScope::IsInside(this)) {
        DbgOutputA(DBG_LEVEL_WARNING, "CSocketClient::Close: refused from its own receive thread\r\n");
        return;
    }
    // Before the lock: a Create holding it in its connect sees this within one 100 ms slice.
    __atomic_store_n(&mCancel, 1, __ATOMIC_RELEASE);
    CAutoBaseLock lock(&mClientLock);
    // Taking the socket first means the receive thread gets kInvalidSocket when it sees the
    // shutdown, so a deliberate close is not reported as a disconnect.
    const uint64_t socket = TakeSocket();
    if (socket != kInvalidSocket) {
        DbgOutputA(DBG_LEVEL_INFO, "client Close mSocketFD=%d\r\n", static_cast<int>(socket));
        PlatformSocketShutdown(socket);
    }
    OnClosing();
    // The reader and the listener are used by the receive thread without a lock, so they are reset
    // only after this join.
    mRecvThread.StopThread();
    mReader->Reset();
    CloseTakenSocket(socket);
    mpListener = nullptr;
    mUserData = 0;
}

int CSocketClient::IsConnect() { return mSocketFD.load() != kInvalidSocket ? 1 : 0; }

uint64_t CSocketClient::GetSocketFd() { return mSocketFD.load(); }

int CSocketClient::SendData(uint64_t destination, const void* data, int length) {
    if (data == nullptr || length <= 0) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketClient::SendData: parameter invalid!\r\n");
        return 0;
    }
    const uint64_t socket = AcquireSendSocket();
    if (socket == kInvalidSocket) return 0;
    // In raw mode the destination is ignored and the bytes go out without packet framing.
    const int sent = mRawMode != 0 ? SendTCPRaw(socket, static_cast<const char*>(data), length)
                                   : SendTCPPacket(socket, destination, data, length);
    if (sent == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "CSocketClient::SendData: Failed, sock=%d!!\r\n", static_cast<int>(socket));
        // Done before the release: while the hold lasts, the number cannot have been closed and
        // reused for another connection.
        PlatformSocketShutdown(socket);  // the receive thread reports the disconnect
    }
    ReleaseSendSocket();
    if (sent == 0) return 0;
    // Counts the caller's bytes, without packet overhead.
    UpdateSocketRate(mSendBytes, mSendRate, mSendRateTime, static_cast<uint64_t>(length));
    return 1;
}

int CSocketClient::GetSendBytesPerSecond() { return static_cast<int>(mSendRate.load()); }

int CSocketClient::GetRecvBytesPerSecond() { return static_cast<int>(mRecvRate.load()); }

int CSocketClient::ThreadLoop(uint64_t) {
    SocketThreadScope scope(this);
    const uint64_t socket = mSocketFD.load();
    // Normal end of the thread, reached on the pass after Close or the branch below has taken the
    // socket.
    if (socket == kInvalidSocket) return 0;
    PlatformPollEntry entry{socket, 0, 0};
    const int polled = PlatformSocketPoll(&entry, 1, kRecvPollMs);
    if (polled == 0) return 1;
    if (polled < 0) {
        DbgOutputA(DBG_LEVEL_INFO, "%s WSAPoll error=%d\r\n", mRecvThread.GetThreadName(), PlatformSocketError());
        return 1;
    }
    // Handled before the broken state, so that data which came in ahead of a hang-up still reaches
    // the listener.
    if ((entry.events & kPollReadable) != 0) RecvClientSocketData(socket);
    if ((entry.events & kPollBroken) != 0) {
        // Close may have taken it meanwhile: then it is Close's to end.
        const uint64_t taken = TakeSocket();
        if (taken != kInvalidSocket) {
            DbgOutputA(DBG_LEVEL_INFO, "socket %d recv event:%04x\r\n", static_cast<int>(taken), entry.rawEvents);
            // The listener runs after the socket was taken, so IsConnect already gives 0, but
            // before the descriptor is closed, so the number it receives is not yet reused.
            if (mpListener != nullptr) mpListener->OnClientDisconnectFromServer(mUserData, taken);
            CloseTakenSocket(taken);
        }
    }
    return 1;
}

void CSocketClient::RecvClientSocketData(uint64_t socket) {
    if (mRawMode != 0) {
        unsigned char* data = nullptr;
        int length = 0;
        if (RecvTCPRaw(socket, &data, &length) == 0) {
            DbgOutputA(DBG_LEVEL_ERROR, "client RecvTCPRaw failed mSocketFD=%d\r\n", static_cast<int>(socket));
            PlatformSocketShutdown(socket);
        }
        // Judged by the buffer, not by the result above, so bytes handed out along with a failure
        // are still delivered. The buffer is freed after the call; a listener must copy what it
        // wants to keep.
        if (data != nullptr && length > 0) {
            if (mpListener != nullptr && mpListener->OnClientReceiveData(mUserData, socket, data, length) == 0) {
                PlatformSocketShutdown(socket);
            }
            UpdateSocketRate(mRecvBytes, mRecvRate, mRecvRateTime, static_cast<uint64_t>(length));
        }
        delete[] data;
        return;
    }
    // Every complete packet goes out at once: further bytes may take long to come.
    const bool broken = !mReader->Drain(socket, mCheckCode, kReadsPerPass, [&](SocketPacketView& packet) {
        const int keep = mpListener != nullptr ? mpListener->OnClientReceiveData(
                                                     mUserData, socket, packet.payload, static_cast<int>(packet.length))
                                               : 1;
        UpdateSocketRate(mRecvBytes, mRecvRate, mRecvRateTime, packet.length);
        // The payload returns to the pool as soon as the listener is done and may be used again,
        // so the listener must not keep the pointer. Without a listener, packets are counted and
        // dropped.
        mPayloads->Give(packet.owned.release(), packet.length);
        return keep != 0;
    });
    if (broken) {
        // Drops any half-read packet; the closing itself is left to ThreadLoop, which finds the
        // socket broken on a later poll.
        mReader->Reset();
        PlatformSocketShutdown(socket);
    }
}
