/*
 * Drives a serial port through the platform layer, with one lock around opening, closing and each
 * whole transfer. Public calls take that lock and call each other while holding it, so it has to
 * be re-entrant. The descriptor and the cancel flag are atomic because the open check and the read
 * cancel work without the lock. Transfers wait in short steps against a start time; one that finds
 * the device gone closes the descriptor, which ends the loops around it. Name and rate are kept
 * after a close or a failed open, so the port can be reopened.
 */
#include "common/comm/CSerialUtil.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/platform/serial_names.h"
#include "common/platform/serial_termios.h"

namespace {
constexpr uint32_t kDefaultBaudRate = 256000;
// Every wait is cut into steps this long, so a cancel is seen within one step.
constexpr uint32_t kWaitStepMs = 10;
constexpr uint32_t kDrainBufferSize = 4096;

// Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
// gives 32.
uint32_t ElapsedSince(uint32_t start) { return MS_GetTime() - start; }

// Stops at 0 instead of wrapping below it: with a limit of 100, 30 ms elapsed leaves 70, and 100
// or more leaves 0.
uint32_t RemainingOf(uint32_t limitMs, uint32_t start) {
    uint32_t elapsed = ElapsedSince(start);
    return elapsed < limitMs ? limitMs - elapsed : 0;
}

// For the logs only; a closed port, -1, shows as 0xffffffff.
unsigned int HandleValue(int fd) { return static_cast<unsigned int>(fd); }
}  // namespace

CSerialUtil::CSerialUtil() : mBaudRate(kDefaultBaudRate), mSerialFile(-1), mCancel(0) {}

CSerialUtil::~CSerialUtil() { CloseSerial(); }

CSerialUtil::CSerialUtil(const CSerialUtil& other) : mBaudRate(kDefaultBaudRate), mSerialFile(-1), mCancel(0) {
    CAutoBaseLock guard(&other.mLock);
    mPortName = other.mPortName;
    mBaudRate = other.mBaudRate;
}

CSerialUtil& CSerialUtil::operator=(const CSerialUtil& other) {
    if (this == &other) return *this;
    CBaseStringA name;
    uint32_t baudRate;
    {
        // One lock at a time: two objects assigned to each other on two threads cannot deadlock.
        CAutoBaseLock guard(&other.mLock);
        name = other.mPortName;
        baudRate = other.mBaudRate;
    }
    CAutoBaseLock guard(&mLock);
    // Done while still holding the lock, so no transfer can run between the close and the change
    // of name and rate.
    CloseSerial();
    mPortName = name;
    mBaudRate = baudRate;
    return *this;
}

int CSerialUtil::OpenSerial(int number, uint32_t baudRate) {
    CAutoBaseLock guard(&mLock);
    mPortName.Format("COM%d", number);
    mBaudRate = baudRate;
    return OpenSerial_Priv();
}

int CSerialUtil::OpenSerial(const char* name, uint32_t baudRate) {
    CAutoBaseLock guard(&mLock);
    mPortName.Set(name, -1);
    mBaudRate = baudRate;
    return OpenSerial_Priv();
}

int CSerialUtil::ReOpen() {
    CAutoBaseLock guard(&mLock);
    return OpenSerial_Priv();
}

// The caller must hold mLock. Every failure leaves through the common end, which logs first, so
// the line still shows the descriptor, and then closes it.
int CSerialUtil::OpenSerial_Priv() {
    const std::string path = PlatformSerialPortPath(mPortName.GetString());
    const char* shown = path.empty() ? mPortName.GetString() : path.c_str();
    const int baudRate = static_cast<int>(mBaudRate);
    CloseSerial();
    DbgOutputA(DBG_LEVEL_INFO, "Prepare Open Serial: Com=%s BaudRate=%d\r\n", shown, baudRate);

    int success = 0;
    do {
        int fd = -1;
        int error = ENOENT;  // a name that stands for no device
        if (!path.empty()) {
            fd = PlatformSerialOpen(path.c_str());
            // Saved at once, as later calls, logging included, may change errno.
            error = errno;
        }
        if (fd < 0) {
            DbgOutputA(DBG_LEVEL_INFO, "Open %s failed:%d\r\n", shown, error);
            break;
        }
        // Stored before the port is configured, so that CloseSerial can release it if a later step
        // fails.
        mSerialFile = fd;
        // A rate of 0 would mean "hang up" to the terminal layer: refuse it as a bad mode.
        if (mBaudRate == 0) {
            CBaseStringA mode;
            mode.Format("baud=%d parity=N data=8 stop=1", baudRate);
            DbgOutputA(DBG_LEVEL_INFO, "BuildCommDCBA %s failed:%d\r\n", mode.GetString(), EINVAL);
            break;
        }
        error = PlatformSerialConfigure(fd, mBaudRate);
        if (error != 0) {
            DbgOutputA(DBG_LEVEL_INFO, "SetCommState failed:%d\r\n", error);
            break;
        }
        // Queue sizes and error state have no counterpart here: the kernel's queues are fixed.
        PlatformSerialPurge(fd, true, true);
        success = 1;
    } while (false);

    DbgOutputA(DBG_LEVEL_INFO, "OpenSerial: Com=%s BaudRate=%d, Success=%d, mSerialFile=0x%08x\r\n", shown, baudRate,
               success, HandleValue(mSerialFile));
    if (!success) CloseSerial();
    return success;
}

void CSerialUtil::CloseSerial() {
    CAutoBaseLock guard(&mLock);
    DbgOutputA(DBG_LEVEL_INFO, "CloseSerial: mSerialFile=0x%08x\r\n", HandleValue(mSerialFile));
    // Marked closed before the descriptor is released, so IsOpened never reports a reused number.
    PlatformSerialClose(mSerialFile.exchange(-1));
}

int CSerialUtil::IsOpened() const { return mSerialFile.load() >= 0 ? 1 : 0; }

// Called from transfers that already hold mLock. The exchange leaves -1 behind, so IsOpened turns
// false and the callers' loops stop.
void CSerialUtil::ClosePortGone() { PlatformSerialClose(mSerialFile.exchange(-1)); }

// Waits up to waitMs for input, then reads once. The remaining time is taken before each wait, so
// even a waitMs of 0 polls once: 25 ms becomes steps of about 10, 10 and 5, then a last poll with
// 0. Readiness is checked before the cancel, so data that has arrived is still returned.
uint32_t CSerialUtil::ReadOnce(unsigned char* buffer, uint32_t length, uint32_t waitMs, bool cancellable) {
    const int fd = mSerialFile;
    const uint32_t start = MS_GetTime();
    int64_t state = 0;
    for (;;) {
        uint32_t left = RemainingOf(waitMs, start);
        state = PlatformSerialWaitReadable(fd, std::min(left, kWaitStepMs));
        if (state != 0 || left == 0) break;
        if (cancellable && mCancel) break;
    }
    if (state == 0) return 0;
    // Even on a hang-up, what was buffered before it is still handed over.
    int64_t n = PlatformSerialRead(fd, buffer, length);
    if (n == kSerialGone || state == kSerialGone) ClosePortGone();
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t CSerialUtil::ReadData(unsigned char* buffer, uint32_t length, uint32_t timeoutMs, int waitAll) {
    CAutoBaseLock guard(&mLock);
    if (!IsOpened() || buffer == nullptr || length == 0) return 0;
    // A cancel counts only for a read already under way; one left from earlier must not end this
    // read.
    mCancel = 0;
    const uint32_t start = MS_GetTime();
    uint32_t got = 0;
    if (waitAll) {
        uint32_t remaining;
        // Runs at least once, so a time-out of 0 still collects what is buffered. A cancel has no
        // effect in this mode, and a time-out returns the bytes gathered so far.
        do {
            remaining = RemainingOf(timeoutMs, start);
            got += ReadOnce(buffer + got, length - got, remaining, false);
        } while (got < length && remaining != 0 && IsOpened());
        return got;
    }
    // Taking buffered bytes without a wait first makes them available even with a time-out of 0.
    got = ReadOnce(buffer, length, 0, false);
    while (got == 0 && !mCancel && IsOpened() && ElapsedSince(start) < timeoutMs)
        got = ReadOnce(buffer, length, RemainingOf(timeoutMs, start), true);
    return got;
}

// Must not take mLock: the read it is meant to end holds that lock for its whole wait.
void CSerialUtil::CancelRead() {
    DbgOutputA(DBG_LEVEL_INFO, "Cancel Read Data\r\n");
    mCancel = 1;
}

// Tries to write before it waits, so one attempt is made even with a time-out of 0. The result may
// fall short of length after a time-out or when the device goes.
uint32_t CSerialUtil::WriteOnePacket(const unsigned char* data, uint32_t length, uint32_t timeoutMs) {
    const int fd = mSerialFile;
    if (fd < 0) return 0;
    const uint32_t start = MS_GetTime();
    uint32_t done = 0;
    for (;;) {
        int64_t n = PlatformSerialWrite(fd, data + done, length - done);
        if (n == kSerialGone) {
            ClosePortGone();
            break;
        }
        done += static_cast<uint32_t>(n);
        uint32_t left = RemainingOf(timeoutMs, start);
        if (done >= length || left == 0) break;
        if (PlatformSerialWaitWritable(fd, std::min(left, kWaitStepMs)) == kSerialGone) {
            ClosePortGone();
            break;
        }
    }
    return done;
}

uint32_t CSerialUtil::WriteData(const unsigned char* data, uint32_t length, uint32_t timeoutMs, uint32_t packetSize,
                                uint32_t packetTimeoutMs, int* cancel) {
    CAutoBaseLock guard(&mLock);
    if (!IsOpened() || data == nullptr || length == 0) return 0;
    const uint32_t chunkSize = packetSize != 0 ? packetSize : length;
    const uint32_t chunkTimeout = packetTimeoutMs != 0 ? packetTimeoutMs : timeoutMs;
    const uint32_t start = MS_GetTime();
    uint32_t written = 0;
    // The caller's flag is set from another thread.
    while (written < length && ElapsedSince(start) < timeoutMs &&
           (cancel == nullptr || __atomic_load_n(cancel, __ATOMIC_RELAXED) == 0)) {
        uint32_t n = WriteOnePacket(data + written, std::min(chunkSize, length - written), chunkTimeout);
        if (n == 0) {
            DbgOutputA(DBG_LEVEL_INFO, "WriteOnePacket write 0 bytes, total need write %d, has write %d\r\n",
                       static_cast<int>(length), static_cast<int>(written));
            break;
        }
        // The next chunk starts where this one really ended. For 10 bytes in chunks of 4, a first
        // chunk that gets only 3 out is followed by chunks of 4 and 3.
        written += n;
    }
    return written;
}

void CSerialUtil::ResetInputBuffer(uint32_t drainMs) {
    CAutoBaseLock guard(&mLock);
    if (!IsOpened()) return;
    PlatformSerialPurge(mSerialFile, true, false);
    const uint32_t start = MS_GetTime();
    unsigned char scratch[kDrainBufferSize];
    while (ElapsedSince(start) < drainMs && IsOpened()) {
        // ReadData with a time-out of 0 returns at once, so the sleep keeps a silent line from
        // spinning the loop. The lock is held throughout, so other transfers wait until the drain
        // ends.
        if (ReadData(scratch, sizeof(scratch), 0, 0) == 0) MS_Sleep(static_cast<int>(kWaitStepMs));
    }
}

void CSerialUtil::ResetOutputBuffer() {
    CAutoBaseLock guard(&mLock);
    if (!IsOpened()) return;
    PlatformSerialPurge(mSerialFile, false, true);
}
