/*
 * Sends datagrams to the broadcast address of one port and hands those that arrive there to a
 * listener, on a receive thread of its own. Create opens and binds the socket and then starts the
 * thread; ThreadLoop runs in short passes until the socket number is gone; Close withdraws the
 * number, joins the thread and closes the socket. mSocketLock orders Create and Close, while
 * mSendLock keeps the number valid during a send. Calls from inside the listener are handled
 * apart, since the receive thread cannot join itself.
 */
#include "common/comm/CUDPSocket.h"

#include <cstdio>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/comm/SocketPacket.h"
#include "common/comm/SocketRaw.h"
#include "common/comm/socket_address_internal.h"
#include "common/comm/socket_thread_guard_internal.h"
#include "common/platform/socket_posix.h"
#include "common/platform/udp_posix.h"

namespace {
constexpr int kRecvThreadStackSize = 0x400000;
constexpr uint32_t kIdleWaitMs = 10;
constexpr char kAnyAddress[] = "0.0.0.0";
constexpr int kEinval = 22;
}  // namespace

IUDPSocketListener::~IUDPSocketListener() = default;
void IUDPSocketListener::OnUDPDataReceived(uint64_t, const void*, int) {}

CUDPSocket::CUDPSocket()
    : mSocketFD(kInvalidSocket),
      mPort(0),
      mpListener(nullptr),
      mUserData(0),
      mFilterOwn(false),
      mBindBytes{} {
    std::strcpy(mBindAddr, kAnyAddress);
}

CUDPSocket::~CUDPSocket() { Close(); }

// Taking mSendLock lets a send in progress finish first. The exchange hands the number to one
// caller only, so it is closed once.
uint64_t CUDPSocket::TakeSocket() {
    std::lock_guard<std::mutex> guard(mSendLock);
    return mSocketFD.exchange(kInvalidSocket);
}

int CUDPSocket::Create(const char* bindAddress, uint16_t port, IUDPSocketListener* listener,
                       uint64_t userData, const char* name) {
    // Tested before mSocketLock is taken: another thread may hold that lock in Close while it
    // waits for this very thread to end.
    if (SocketThreadScope::IsInside(this)) {
        DbgOutputA(DBG_LEVEL_WARNING, "CUDPSocket::Create: refused from its own receive thread\r\n");
        return 0;
    }
    CAutoBaseLock lock(&mSocketLock);
    // Close takes mSocketLock again, so the lock must stay re-entrant.
    Close();
    const uint64_t socket = PlatformSocketCreateUdp();
    if (socket == kInvalidSocket) {
        DbgOutputA(DBG_LEVEL_INFO, "%s create error, code = %d\r\n", "CUDPSocket::Create",
                   PlatformSocketError());
        return 0;
    }
    // Stored before Bind, which reads the member, and so that Close releases the socket on the
    // failure paths below.
    mSocketFD = socket;
    PlatformSocketSetBroadcast(socket, 0);
    if (Bind(bindAddress, port) == 0) {
        Close();
        return 0;
    }
    // Set before the thread starts, because ThreadLoop reads both without a lock.
    mpListener = listener;
    mUserData = userData;
    std::snprintf(mBindAddr, sizeof mBindAddr, "%s", bindAddress != nullptr ? bindAddress : kAnyAddress);
    mPort = port;

    char threadName[128];
    std::snprintf(threadName, sizeof threadName, "UDP_%s", name != nullptr ? name : "");
    if (mRecvThread.StartThread(threadName, this, 0, 0, kRecvThreadStackSize, 0) == 0) {
        Close();
        return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "udp bind to(%d), mSocketFD=%d\r\n", port, static_cast<int>(socket));
    return 1;
}

int CUDPSocket::Bind(const char* address, uint16_t port) {
    const char* shown = address != nullptr ? address : kAnyAddress;
    unsigned char parts[4];
    bool emptyPart = false;
    bool any = address == nullptr || std::strcmp(address, kAnyAddress) == 0;
    // Only a dotted IPv4 address is bound; anything else must not bind somewhere else instead.
    bool bound = false;
    if (any) {
        bound = PlatformUdpBind(mSocketFD, nullptr, port);
    } else if (ParseSocketAddrV4(address, parts, &emptyPart) && !emptyPart) {
        bound = PlatformUdpBind(mSocketFD, parts, port);
    } else {
        // No socket call failed here, so the error is set by hand for the log line below to report
        // 22.
        PlatformSocketSetError(kEinval);
    }
    if (!bound) {
        DbgOutputA(DBG_LEVEL_INFO, "%s bind error(addr=%s, port=%d), code = %d\r\n", "CUDPSocket::Bind",
                   shown, port, PlatformSocketError());
        return 0;
    }
    if (!any) std::memcpy(mBindBytes, parts, sizeof mBindBytes);
    // With every local address bound there is no single own address to compare senders with, so
    // nothing is filtered.
    mFilterOwn = !any;
    DbgOutputA(DBG_LEVEL_INFO, "%s BindPort(addr=%s, port=%d) Success!\r\n", "CUDPSocket::Bind", shown, port);
    return 1;
}

void CUDPSocket::Close() {
    if (SocketThreadScope::IsInside(this)) {
        DbgOutputA(DBG_LEVEL_WARNING, "CUDPSocket::Close: refused from its own receive thread\r\n");
        return;
    }
    CAutoBaseLock lock(&mSocketLock);
    // The thread may still hold the number: mark it absent, join the thread, and only then close
    // it (Linux hands a closed number to the next file at once).
    const uint64_t socket = TakeSocket();
    mRecvThread.StopThread();
    if (socket != kInvalidSocket) PlatformSocketClose(socket);
    mpListener = nullptr;
    mUserData = 0;
    mFilterOwn = false;
}

int CUDPSocket::SendData(const void* data, int length) {
    if (data == nullptr || length <= 0) {
        DbgOutputA(DBG_LEVEL_INFO, "CUDPSocket::SendData: parameter invalid!\r\n");
        return 0;
    }
    // Held across the send, so that Close cannot close the number while it is in use.
    std::unique_lock<std::mutex> guard(mSendLock);
    const uint64_t socket = mSocketFD.load();
    if (socket == kInvalidSocket) {
        DbgOutputA(DBG_LEVEL_INFO, "CUDPSocket::SendData: mSocketFD is closed!!\r\n");
        return 0;
    }
    PlatformIPv4Address to;
    PlatformBroadcastAddress(&to, mPort);
    if (SendUDPRaw(socket, PlatformAddressOf(to), kPlatformIPv4AddressSize, static_cast<const char*>(data),
                   length))
        return 1;
    DbgOutputA(DBG_LEVEL_INFO, "CUDPSocket::SendData: Failed, sock=%d!!\r\n", static_cast<int>(socket));
    if (SocketThreadScope::IsInside(this)) {
        // From the listener: this thread is the socket's only other user, so close it now; the
        // thread ends on its next pass and is joined by the next Close, Create or the destructor.
        mSocketFD = kInvalidSocket;
        PlatformSocketClose(socket);
        return 0;
    }
    // Close locks mSendLock again through TakeSocket, and a std::mutex must not be locked twice by
    // one thread.
    guard.unlock();
    Close();
    return 0;
}

// One pass handles at most one datagram; 1 asks for another pass and 0 ends the thread.
int CUDPSocket::ThreadLoop(uint64_t) {
    SocketThreadScope scope(this);
    const uint64_t socket = mSocketFD.load();
    if (socket == kInvalidSocket) return 0;
    PlatformIPv4Address from{};
    unsigned char* data = nullptr;
    int length = 0;
    if (RecvUDPRaw(socket, PlatformAddressOf(from), kPlatformIPv4AddressSize, &data, &length) == 0) return 1;
    if (data == nullptr) {
        // Nothing there: wait for the next datagram, at most the idle time.
        PlatformPollEntry entry{socket, 0, 0};
        // The 10 ms limit also bounds how long an idle thread takes to notice that Close has
        // withdrawn the number.
        PlatformSocketPoll(&entry, 1, kIdleWaitMs);
        return 1;
    }
    uint8_t sender[4];
    // Only the four address bytes are compared, not the port, so datagrams from other sockets on
    // the bound address are dropped too.
    const bool own = mFilterOwn.load() && PlatformSenderAddress(from, sender) &&
                     std::memcmp(sender, mBindBytes, sizeof sender) == 0;
    if (!own && mpListener != nullptr) mpListener->OnUDPDataReceived(mUserData, data, length);
    // The buffer lives only until the listener returns. The local socket number must not be used
    // after the callback either, as a failed SendData there closes it.
    delete[] data;
    return 1;
}
