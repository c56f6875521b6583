/*
 * Drives a radar board over up to two TCP connections, one carrying the sensor stream and one
 * carrying command frames. Open stores the address and ports, connects, and on request drains the
 * stream, enters command mode and fetches the version and serial texts. Register calls are handed
 * to the CRadarProtocolDevice base, while raw stream and command bytes pass through the read and
 * write methods here. Each socket has its own lock, held for a whole read, write, connect or
 * close, so stream and command traffic do not block each other. The cancel flag is shared by both
 * kinds of read.
 */
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"

#include <algorithm>
#include <cerrno>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/comm/SocketConnect.h"
#include "common/platform/socket_posix.h"
#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"

namespace {
constexpr uint64_t kNoSocket = kPlatformNoSocket;
constexpr uint64_t kConnectTimeoutMs = 5000;
constexpr int kDrainChunk = 4096;
constexpr int kResetChunk = 1024;
// "Sleep 10 ms and look again" becomes a wait of at most this, so bytes are taken on arrival.
constexpr uint32_t kCmdLookMs = 10;
// One send of a command frame; a board that stopped reading must not hold the command lock for
// ever, and frames are at most a few KiB, so this only ends a dead exchange.
constexpr uint32_t kCmdSendBoundMs = 5000;

// Unsigned subtraction keeps this right when the millisecond counter wraps: start 0xFFFFFFF0 and
// now 0x00000010 give elapsed 32, so a timeout of 100 leaves 68. It never goes below 0, so callers
// can use 0 as "time is up".
uint32_t TimeLeft(uint32_t start, uint32_t timeoutMs) {
    const uint32_t elapsed = MS_GetTime() - start;
    return elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
}

// Errors that mean "no bytes this time" rather than a dead socket. The read loops go on after
// these and end on anything else.
bool TryAgain(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Waits up to ms for the socket: 1 readable (data or its end), 0 nothing yet, -1 broken or failed.
int WaitReadable(uint64_t socket, uint32_t ms) {
    PlatformPollEntry entry{socket, 0, 0};
    const int rc = PlatformSocketPoll(&entry, 1, ms);
    if (rc < 0) return -1;
    if (rc == 0) return 0;
    // Readable is tested before broken, so bytes that arrived ahead of a failure are still
    // received first.
    if ((entry.events & kPollReadable) != 0) return 1;
    return (entry.events & kPollBroken) != 0 ? -1 : 0;
}
}  // namespace

// Ports start at -1, which Connect and IsConnected treat as not configured because they test for
// greater than 0. Sockets start at kNoSocket, the mark that the read, write and close methods
// check before using a handle.
CRadarDevice_DevKX4::CRadarDevice_DevKX4()
    : CRadarProtocolDevice(this),
      mCancel(0),
      mDataSocket(kNoSocket),
      mDataWaitMs(0),
      mDataPort(-1),
      mCmdSocket(kNoSocket),
      mCmdPort(-1) {}

CRadarDevice_DevKX4::~CRadarDevice_DevKX4() { Close(); }

void CRadarDevice_DevKX4::SetServerInfo(const char* address, int dataPort, int cmdPort) {
    // Both locks: a reconnect on the reader thread reads these.
    CAutoBaseLock data(&mDataLock);
    // Data lock first, then command lock; code that needs both must keep this order to avoid a
    // deadlock. Since the writer holds both, a reader of the address needs only one of them.
    // Sockets already open are untouched: new values count from the next Connect.
    CAutoBaseLock cmd(&mCmdLock);
    mServerAddr.Set(address != nullptr ? address : "");
    mDataPort = dataPort;
    mCmdPort = cmdPort;
}

// The result tells only whether the connections came up. If command mode cannot be started, the
// version and serial are not updated, yet the call still returns 1.
int CRadarDevice_DevKX4::Open(const char* address, int dataPort, int cmdPort, uint32_t version,
                              int checkProtocol, uint32_t timeoutMs) {
    SetServerInfo(address, dataPort, cmdPort);
    if (!Connect()) {
        // The data connection may be up when the command connection fails, so both are released
        // here.
        Close();
        return 0;
    }
    if (!checkProtocol) return 1;
    if (StartCmdMode(version, timeoutMs)) {
        UpdateVersion();
        UpdateSerialNumber();
    }
    return 1;
}

// Replaces *socket with a fresh connection to port. The lock is held through the connect attempt,
// so reads and writes on that same socket wait until it ends.
int CRadarDevice_DevKX4::ConnectOne(CBaseLock* lock, uint64_t* socket, int port, const char* what) {
    CAutoBaseLock guard(lock);
    DbgOutputA(DBG_LEVEL_INFO, "Connect To %s Server(%s:%d)...\r\n", what, mServerAddr.GetString(), port);
    // A second Connect without Close must not leak the first socket.
    if (*socket != kNoSocket) {
        PlatformSocketShutdown(*socket);
        PlatformSocketClose(*socket);
    }
    *socket = PlatformSocketCreateTcp();
    // A new socket waits for ever until a receive time-out is set on it.
    if (socket == &mDataSocket) mDataWaitMs = 0;
    // The connect is tried only if a socket was created. After a failed connect the handle stays
    // in *socket, so that Close or the next call here can release it.
    if (*socket == kNoSocket || !AsyncConnect(*socket, mServerAddr.GetString(), static_cast<uint16_t>(port),
                                              kConnectTimeoutMs, nullptr)) {
        DbgOutputA(DBG_LEVEL_INFO, "Connect To %s Server(%s:%d) Failed\r\n", what, mServerAddr.GetString(),
                   port);
        return 0;
    }
    return 1;
}

int CRadarDevice_DevKX4::Connect() {
    // With neither port there is nothing to connect: no board answered, so no success either.
    if (mDataPort <= 0 && mCmdPort <= 0) {
        // The lock guards the address text, which SetServerInfo may be replacing on another
        // thread.
        CAutoBaseLock guard(&mDataLock);
        DbgOutputA(DBG_LEVEL_WARNING, "Connect To Server(%s) Failed: no data port and no command port\r\n",
                   mServerAddr.GetString());
        return 0;
    }
    // A port of 0 or less is skipped, so a board can be used with only one of the two links. The
    // first failure ends the attempt and leaves an already opened data socket in place; releasing
    // it is up to the caller.
    if (mDataPort > 0 && !ConnectOne(&mDataLock, &mDataSocket, mDataPort, "Data")) return 0;
    if (mCmdPort > 0 && !ConnectOne(&mCmdLock, &mCmdSocket, mCmdPort, "Command")) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Connect To Server Success\r\n");
    return 1;
}

// Can be called repeatedly, since the handle goes back to kNoSocket after the first close. It
// waits for a read in progress on the same socket, because that read holds the lock.
void CRadarDevice_DevKX4::CloseOne(CBaseLock* lock, uint64_t* socket) {
    CAutoBaseLock guard(lock);
    if (*socket == kNoSocket) return;
    PlatformSocketShutdown(*socket);
    PlatformSocketClose(*socket);
    *socket = kNoSocket;
}

void CRadarDevice_DevKX4::Close() {
    CloseOne(&mDataLock, &mDataSocket);
    CloseOne(&mCmdLock, &mCmdSocket);
}

int CRadarDevice_DevKX4::IsAlive(CBaseLock* lock, const uint64_t* socket) {
    CAutoBaseLock guard(lock);
    return *socket != kNoSocket && !IsSocketClosed(*socket) ? 1 : 0;
}

int CRadarDevice_DevKX4::IsConnected() {
    // A stream that is gone while the command link lives would stop the source for good: the
    // source reconnects only on a 0 here.
    if (mDataPort > 0) return IsAlive(&mDataLock, &mDataSocket);
    // The command link decides only when no data port is configured.
    if (mCmdPort > 0) return IsAlive(&mCmdLock, &mCmdSocket);
    return 0;
}

// Uses the address and ports last given to SetServerInfo. Command mode is not entered again here;
// only the sockets are renewed.
int CRadarDevice_DevKX4::ReConnect() {
    Close();
    return Connect();
}

// Starting and stopping send nothing to the board: the stream is simply read from the data socket.
void CRadarDevice_DevKX4::Start() {}

void CRadarDevice_DevKX4::Stop() {}

// Throws away stream data for the full timeoutMs, then has the protocol base open command mode and
// returns its result. With timeoutMs 0 the drain is skipped.
int CRadarDevice_DevKX4::StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) {
    uint8_t scratch[kDrainChunk];
    long long dropped = 0;
    const uint32_t start = MS_GetTime();
    for (uint32_t left = timeoutMs; left > 0; left = TimeLeft(start, timeoutMs)) {
        // Short reads release the data lock between passes, letting other threads in. On a quiet
        // link a timeoutMs of 25 gives waits of about 10, 10 and 5 ms. ReadData clears the cancel
        // flag on entry, so CancelRead ends one pass, not the drain.
        const int n = ReadData(scratch, kDrainChunk, std::min(left, kCmdLookMs), 0);
        if (n > 0) {
            // This also covers a board without a data port, where ReadData returns 0 at once
            // because there is no socket.
            dropped += n;
        } else if (TimeLeft(start, timeoutMs) > 0 && !IsAlive(&mDataLock, &mDataSocket)) {
            // Nothing more can come: wait out the time without spinning on a closed socket.
            MS_Sleep(std::min(TimeLeft(start, timeoutMs), kCmdLookMs));
        }
    }
    DbgOutputA(DBG_LEVEL_INFO, "DevKX4::StartCmdMode CleanSize = %lld\r\n", dropped);
    return OpenCmdMode(1, static_cast<int>(protocolVersion));
}

int CRadarDevice_DevKX4::StopCmdMode() { return CloseCmdMode(); }

// Does nothing for this board; ResetCmdInputBuffer is the call that drains the command socket.
void CRadarDevice_DevKX4::CleanCmdBuffer(uint32_t) {}

int CRadarDevice_DevKX4::GetReadBlockBufferSize() { return RadarDevice_GetReadBlockSize(); }

// Returns the number of bytes stored, which is 0 for bad arguments, no socket, or nothing
// received. If 60 and then 40 bytes arrive for a len of 100, waitFull 0 returns 60 and waitFull 1
// returns 100. A timeout, cancel or closed stream returns the part collected so far.
int CRadarDevice_DevKX4::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    if (buf == nullptr || len <= 0) return 0;
    CAutoBaseLock guard(&mDataLock);
    if (mDataSocket == kNoSocket) return 0;
    // Each read starts with the flag cleared, so a cancel affects only a read already past this
    // line.
    mCancel = 0;
    const uint32_t start = MS_GetTime();
    int got = 0;
    while (got < len && mCancel == 0) {
        // The receive itself waits for the time left: one call per read, not a poll and a receive.
        // A closed or failed socket ends it at once, so nothing spins to the time-out.
        const uint32_t left = TimeLeft(start, timeoutMs);
        const int64_t n = PlatformSocketRecvWithin(mDataSocket, buf + got, static_cast<uint32_t>(len - got),
                                                   left, &mDataWaitMs);
        if (n > 0) {
            got += static_cast<int>(n);
            if (!waitFull) break;
            continue;
        }
        // The board closed the stream, or the socket failed.
        if (n == 0 || !TryAgain(PlatformSocketError())) break;
        // Tested after the receive, so even a timeoutMs of 0 gets one attempt. An interrupted
        // receive with time remaining is tried again with what is left.
        if (left == 0) break;
    }
    return got;
}

// Takes no lock on purpose: the read to be ended is holding it. The loops in ReadData and
// ReadCmdData both look at this flag before each pass.
void CRadarDevice_DevKX4::CancelRead() { mCancel = 1; }

// The register methods from here on forward to the protocol base. The class name in front of each
// call is essential, as without it the method would call itself.
int CRadarDevice_DevKX4::GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) {
    return CRadarProtocolDevice::GetRegisterItemReadMaxCount(registerBitType, hasChipAddr);
}

int CRadarDevice_DevKX4::GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) {
    return CRadarProtocolDevice::GetRegisterItemWriteMaxCount(registerBitType, hasChipAddr);
}

int CRadarDevice_DevKX4::ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                          uint32_t addr, uint32_t* value) {
    return CRadarProtocolDevice::ReadRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_DevKX4::WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                           uint32_t addr, uint32_t value) {
    return CRadarProtocolDevice::WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_DevKX4::WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                      uint32_t addr, uint32_t value) {
    return CRadarProtocolDevice::WriteRegisterItem_NoCheckAck(registerBitType, hasChipAddr, chipAddr, addr,
                                                              value);
}

int CRadarDevice_DevKX4::ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                              const uint32_t* addr, uint32_t* value, int n) {
    return CRadarProtocolDevice::ReadRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

int CRadarDevice_DevKX4::WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                               const uint32_t* addr, const uint32_t* value, int n) {
    return CRadarProtocolDevice::WriteRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value,
                                                       n);
}

int CRadarDevice_DevKX4::WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr,
                                                          uint16_t chipAddr, const uint32_t* addr,
                                                          const uint32_t* value, int n) {
    return CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck(registerBitType, hasChipAddr, chipAddr,
                                                                  addr, value, n);
}

// FPGA registers use the same base calls as chip registers, with hasChipAddr fixed at 1 so that
// chipAddr is always passed as present.
int CRadarDevice_DevKX4::ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr,
                                              uint32_t* value) {
    return CRadarProtocolDevice::ReadRegisterItem(registerBitType, 1, chipAddr, addr, value);
}

int CRadarDevice_DevKX4::ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr,
                                                  const uint32_t* addr, uint32_t* value, int n) {
    return CRadarProtocolDevice::ReadRegisterItemList(registerBitType, 1, chipAddr, addr, value, n);
}

int CRadarDevice_DevKX4::WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr,
                                               uint32_t value) {
    return CRadarProtocolDevice::WriteRegisterItem(registerBitType, 1, chipAddr, addr, value);
}

int CRadarDevice_DevKX4::WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr,
                                                   const uint32_t* addr, const uint32_t* value, int n) {
    return CRadarProtocolDevice::WriteRegisterItemList(registerBitType, 1, chipAddr, addr, value, n);
}

void CRadarDevice_DevKX4::GetVersion(CBaseStringA* out) { GetVersionText(out); }

void CRadarDevice_DevKX4::GetSerialNumber(CBaseStringA* out) { GetSerialNumberText(out); }

// Works like ReadData, but waits in slices of at most 10 ms, so a cancel is noticed soon even on a
// silent link. The command lock is held throughout, so a write from another thread waits for the
// read to finish.
int CRadarDevice_DevKX4::ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    if (buf == nullptr || len <= 0) return 0;
    CAutoBaseLock guard(&mCmdLock);
    if (mCmdSocket == kNoSocket) return 0;
    mCancel = 0;
    const uint32_t start = MS_GetTime();
    int got = 0;
    while (got < len && mCancel == 0) {
        // Asking for waiting bytes before looking at the clock means that data already received is
        // returned even with timeoutMs 0.
        const int64_t waiting = PlatformSocketAvailable(mCmdSocket);
        if (waiting < 0) break;
        if (waiting == 0) {
            const uint32_t left = TimeLeft(start, timeoutMs);
            if (left == 0) break;
            const int ready = WaitReadable(mCmdSocket, std::min(left, kCmdLookMs));
            if (ready < 0) break;
            if (ready == 0) continue;
            // Readable with nothing waiting is the board's close: the receive below ends it.
        }
        const int64_t n = PlatformSocketRecv(mCmdSocket, buf + got, static_cast<uint32_t>(len - got));
        if (n > 0) {
            got += static_cast<int>(n);
            if (!waitFull) break;
        } else if (n == 0 || !TryAgain(PlatformSocketError())) {
            break;
        }
    }
    return got;
}

// The caller's timeout is ignored; kCmdSendBoundMs limits the send instead.
int CRadarDevice_DevKX4::WriteCmdData(const uint8_t* data, int len, uint32_t) {
    if (data == nullptr || len <= 0) return 0;
    CAutoBaseLock guard(&mCmdLock);
    if (mCmdSocket == kNoSocket) return 0;
    // MSG_NOSIGNAL inside: a board that vanished must not raise SIGPIPE in the host.
    return static_cast<int>(
        PlatformSocketSendAll(mCmdSocket, data, static_cast<uint64_t>(len), kCmdSendBoundMs));
}

// Drains in two steps: for ms milliseconds it discards whatever arrives, then it discards what is
// still waiting. With ms 0 only the second step runs.
void CRadarDevice_DevKX4::ResetCmdInputBuffer(uint32_t ms) {
    CAutoBaseLock guard(&mCmdLock);
    if (mCmdSocket == kNoSocket) return;
    uint8_t scratch[kResetChunk];
    const uint32_t start = MS_GetTime();
    for (uint32_t left = ms; left > 0; left = TimeLeft(start, ms)) {
        const int ready = PlatformSocketAvailable(mCmdSocket) > 0
                              ? 1
                              : WaitReadable(mCmdSocket, std::min(left, kCmdLookMs));
        // Leaves only the timed step, so bytes received before the failure are still cleared
        // below.
        if (ready < 0) break;
        if (ready == 0) continue;
        const int64_t n = PlatformSocketRecv(mCmdSocket, scratch, sizeof scratch);
        if (n == 0 || (n < 0 && !TryAgain(PlatformSocketError()))) return;  // closed: nothing more comes
    }
    // What is there already goes too, a zero-length drain included; only that much, so a peer
    // that keeps talking cannot hold the drain.
    for (int64_t there = PlatformSocketAvailable(mCmdSocket); there > 0;) {
        // The count is taken once and worked off: 2500 waiting bytes go as 1024, 1024 and 452, and
        // anything arriving later stays in the socket.
        const auto chunk = static_cast<uint32_t>(std::min<int64_t>(there, sizeof scratch));
        const int64_t n = PlatformSocketRecv(mCmdSocket, scratch, chunk);
        if (n <= 0) break;
        there -= n;
    }
}

// Tests for a board with a temporary device and returns 1 if the connections came up. updateHWInfo
// doubles as Open's checkProtocol, so the version and serial are requested from the board only
// when they are wanted. Otherwise, or on failure, both output strings are left untouched.
int ProbeDevKX4RadarDevice(const char* address, int dataPort, int cmdPort, uint32_t version, int updateHWInfo,
                           uint32_t timeoutMs, CBaseStringA* versionOut, CBaseStringA* serialOut) {
    CRadarDevice_DevKX4 device;
    if (!device.Open(address, dataPort, cmdPort, version, updateHWInfo, timeoutMs)) return 0;
    if (updateHWInfo) {
        device.GetVersion(versionOut);
        device.GetSerialNumber(serialOut);
    }
    device.Close();
    return 1;
}
