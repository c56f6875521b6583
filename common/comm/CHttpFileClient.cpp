/*
 * Serves reads of one remote resource in two ways. ReadFile_Continue lends the caller's buffer to
 * a transfer on the reader thread, whose data callback fills it, signals mReadDoneEvent and blocks
 * on mSpaceEvent until another read brings room. ReadFile_Part sends its requests on the calling
 * thread while holding mLock. Both advance mPosition, and a seek that moves it sets
 * mRestartNeeded, so the next streaming read replaces the transfer. mBufferLock guards the lent
 * buffer, and the atomics carry cancel and end-of-transfer state between threads.
 */
#include "common/comm/CHttpFileClient.h"

#include <algorithm>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/comm/http_access_internal.h"
#include "common/comm/net_file_copy_internal.h"

static constexpr int kHttpReadStackSize = 0x200000;
static constexpr uint32_t kStallAbortMs = 30000;
static constexpr uint64_t kPartRequestTimeoutMs = 10000;

// Subtracting in 32 bits keeps the span right when the tick count wraps: from 0xFFFFFF00 to 0x10
// gives 0x110, 272 ms.
static uint32_t ElapsedMs(uint64_t since) {
    return static_cast<uint32_t>(MS_GetTime() - static_cast<uint32_t>(since));
}

CHttpFileClient::CHttpFileClient()
    : mInfo{nullptr, CBaseStringA(), 0, 0, nullptr},
      mClosing(0),
      mCancel(0),
      mPosition(0),
      mRestartNeeded(1),
      mReadReachesEnd(false),
      mSpaceEvent(nullptr, 0),
      mReadDoneEvent(nullptr, 0),
      mIdleEvent(nullptr, 1),
      mLastDataTime(0),
      mSpeedWindowStart(0),
      mSpeedWindowBytes(0),
      mRealTimeSpeed(0.0),
      mReadSpeedLimit(0),
      mTransferRunning(0),
      mTransferClean(0) {
    // Starts signalled because CloseFile waits on it, and OpenFile calls CloseFile before any read
    // has run.
    mIdleEvent.Set();
}

CHttpFileClient::~CHttpFileClient() { CloseFile(); }

tagHTTPFILEINFO* CHttpFileClient::GetHttpFileInfo() { return &mInfo; }

int CHttpFileClient::OpenFile(const char* url, const char* token, long authType, const char* user,
                              const char* password, int useProxy, long proxyType, const char* proxy,
                              const char* proxyUser, const char* proxyPassword) {
    const char* shown = url != nullptr ? url : "";
    DbgOutputA(DBG_LEVEL_INFO, "%s: %s\r\n", "CHttpFileClient::OpenFile", shown);
    CloseFile();
    int result;
    {
        CAutoBaseLock lock(&mLock);
        result = OpenHttpFile(&mInfo, url, token, authType, user, password, useProxy, proxyType, proxy,
                              proxyUser, proxyPassword);
        // CloseFile has just left mClosing and mCancel at 1; unless cleared, they would make the
        // callbacks abort the new resource's transfers.
        mRestartNeeded = 1;
        mClosing = 0;
        mCancel = 0;
        mPosition = 0;
        mLastDataTime = 0;
        mRealTimeSpeed = 0.0;
        mReadSpeedLimit = 0;
    }
    if (result == 0) CloseFile();
    DbgOutputA(DBG_LEVEL_INFO, "%s: %s, %s\r\n", "CHttpFileClient::OpenFile", shown,
               result != 0 ? "SUCCESS" : "FAILED!");
    return result;
}

void CHttpFileClient::PrepareClose() {
    DbgOutputA(DBG_LEVEL_INFO, "%s: +++\r\n", "CHttpFileClient::PrepareClose");
    mClosing = 1;
    DbgOutputA(DBG_LEVEL_INFO, "%s: ---\r\n", "CHttpFileClient::PrepareClose");
}

int CHttpFileClient::CloseFile() {
    DbgOutputA(DBG_LEVEL_INFO, "%s: +++\r\n", "CHttpFileClient::CloseFile");
    // mClosing stays set until the next OpenFile, whereas a reader start or a ranged read clears
    // mCancel again, so both are raised.
    mClosing = 1;
    mCancel = 1;
    // A streaming read in progress returns (its transfer aborts at the next tick) first.
    mIdleEvent.Wait();
    // The transfer uses mInfo without holding mLock, so it is stopped before the handle is closed
    // below.
    StopHttpReadThread();
    {
        CAutoBaseLock lock(&mLock);
        CloseHttpFile(&mInfo);
        ReleaseHttpFileInfo(&mInfo);
        mPosition = 0;
        mRestartNeeded = 1;
        mRealTimeSpeed = 0.0;
        mReadSpeedLimit = 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "%s: ---\r\n", "CHttpFileClient::CloseFile");
    return 1;
}

void CHttpFileClient::StartHttpReadThread() {
    mCancel = 0;
    mSpaceEvent.Reset();
    mTransferClean = 0;
    // Set before the thread starts, because ThreadLoop clears it at the end; setting it afterwards
    // could mark a transfer that ended quickly as still running.
    mTransferRunning = 1;
    if (mReadThread.StartThread("HttpRead", this, 0, 0, kHttpReadStackSize, 0) == 0) mTransferRunning = 0;
}

void CHttpFileClient::StopHttpReadThread() {
    // The flag goes up before the event, so a data callback woken from its wait for room sees the
    // cancel and leaves its loop.
    mCancel = 1;
    mSpaceEvent.Set();
    mReadThread.StopThread();
}

void CHttpFileClient::BindReadBuffer(void* buffer, uint32_t length, bool reachesEnd) {
    CAutoBaseLock lock(&mBufferLock);
    mReadBuffer.BindBuffer(buffer, length);
    mReadBuffer.SetAvailSize(0);
    mReadReachesEnd = reachesEnd;
    // Reset under the buffer lock, so a signal meant for an earlier read cannot end this one and a
    // fill of the new buffer cannot signal before the reset.
    mReadDoneEvent.Reset();
}

uint32_t CHttpFileClient::ReadFile_Continue(void* buffer, uint32_t length, uint64_t timeoutMs) {
    bool open;
    bool sizeKnown;
    uint64_t size;
    {
        CAutoBaseLock lock(&mLock);
        open = mInfo.handle != nullptr;
        sizeKnown = mInfo.sizeKnown != 0;
        size = static_cast<uint64_t>(mInfo.fileSize);
    }
    if (!open || buffer == nullptr || length == 0) return 0;
    const uint64_t position = mPosition.load();
    if (sizeKnown) {
        if (position >= size) return 0;
        // With size 1000 and position 900, a request for 200 bytes is cut to 100, and reachesEnd
        // becomes true.
        if (position + length > size) {
            DbgOutputA(DBG_LEVEL_INFO, "%s: curpos=%ld, readlen=%lld\r\n",
                       "CHttpFileClient::ReadFile_Continue", static_cast<long>(position),
                       static_cast<long long>(size - position));
            length = static_cast<uint32_t>(size - position);
        }
    }
    const bool reachesEnd = sizeKnown && position + length == size;
    const uint32_t start = MS_GetTime();
    // From here until the buffer is unbound, CloseFile has to wait.
    mIdleEvent.Reset();
    if (mRestartNeeded.load() == 0) {
        BindReadBuffer(buffer, length, reachesEnd);
        // Read after the reset: a transfer that ended before it is seen here, one that ends
        // later signals again.
        if (mTransferRunning.load() == 0) mRestartNeeded = 1;
    }
    if (mRestartNeeded.load() != 0) {
        // The old transfer is stopped before binding, or its bytes from another position could
        // land in the new buffer.
        StopHttpReadThread();
        BindReadBuffer(buffer, length, reachesEnd);
        mRestartNeeded = 0;
        // Restarts the stall clock; the 0 left by OpenFile could look like a long silence and
        // abort the transfer at its first tick.
        mLastDataTime = MS_GetTime();
        StartHttpReadThread();
    }
    mSpaceEvent.Set();
    // A time-out too large to express in microseconds without overflow is also treated as no
    // limit.
    if (timeoutMs == 0 || timeoutMs == ~0ULL || timeoutMs > ~0ULL / 1000) {
        mReadDoneEvent.Wait();
    } else {
        mReadDoneEvent.WaitUS(timeoutMs * 1000);
    }
    uint32_t n;
    {
        CAutoBaseLock lock(&mBufferLock);
        n = mReadBuffer.GetAvailSize();
        // The resource's last bytes are its own only when nothing but the clean end came after
        // them; a transfer still running here timed out before showing that.
        if (reachesEnd && n == length && (mTransferRunning.load() != 0 || mTransferClean.load() == 0)) {
            DbgOutputA(DBG_LEVEL_INFO, "%s: the body did not end at %llu\r\n",
                       "CHttpFileClient::ReadFile_Continue", static_cast<unsigned long long>(size));
            n = 0;
            mRestartNeeded = 1;
        }
        mPosition += n;
        // Unbinding under the lock keeps the reader thread from writing into the caller's memory
        // after this read returns.
        mReadBuffer.BindBuffer(nullptr, 0);
        mReadReachesEnd = false;
    }
    // Signalled before the speed-limit sleep, so that sleep does not hold up CloseFile.
    mIdleEvent.Set();
    SleepForSpeedLimit(mReadSpeedLimit.load(), n, start);
    return n;
}

int CHttpFileClient::ThreadLoop(uint64_t) {
    mSpeedWindowStart = MS_GetTime();
    mSpeedWindowBytes = 0;
    // The clean flag is stored before the running flag drops, and the event comes last, so a read
    // that sees the transfer ended also sees how it ended.
    mTransferClean = ReadHttpBodyStream(&mInfo, mPosition.load(), this, 0);
    mTransferRunning = 0;
    mReadDoneEvent.Set();
    return 0;
}

uint32_t CHttpFileClient::OnHttpDataRecvCallback(const unsigned char* data, uint32_t length, uint64_t) {
    mSpeedWindowBytes += length;
    uint32_t taken = 0;
    while (mClosing.load() == 0 && mCancel.load() == 0 && taken < length) {
        {
            CAutoBaseLock lock(&mBufferLock);
            const uint32_t room = mReadBuffer.GetBufSize() - mReadBuffer.GetAvailSize();
            // A 1000-byte chunk meeting a 600-byte buffer copies 600 and signals the read; the
            // other 400 wait for the next buffer. With nothing bound, room is 0 and nothing is
            // signalled.
            const uint32_t step = std::min(room, length - taken);
            if (step > 0) mReadBuffer.AppendBuffer(data + taken, step);
            taken += step;
            // A buffer that reaches the resource's end is handed back when the transfer ends.
            if (mReadBuffer.GetBufSize() > 0 && room == step && !mReadReachesEnd) mReadDoneEvent.Set();
        }
        if (taken == length) break;
        const uint32_t window = ElapsedMs(mSpeedWindowStart);
        if (window > 1000) {
            // Bytes per millisecond equal thousands of bytes per second: 500000 bytes in 2000 ms
            // give 250.
            mRealTimeSpeed = static_cast<double>(mSpeedWindowBytes) / window;
            mSpeedWindowStart = MS_GetTime();
            mSpeedWindowBytes = 0;
        }
        // Held here until a caller offers room: the transfer pauses instead of dropping bytes.
        mSpaceEvent.Wait();
    }
    // Stamped after any wait for room, so a slow caller is not counted as a stalled connection.
    mLastDataTime = MS_GetTime();
    return length;
}

int CHttpFileClient::OnHttpDataProgressCallback(uint64_t) {
    if (mClosing.load() != 0 || mCancel.load() != 0) return 1;
    // A silence of exactly 30000 ms still passes; 30001 aborts.
    if (ElapsedMs(mLastDataTime.load()) > kStallAbortMs) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: transer timeout....\r\n",
                   "CHttpFileClient::OnHttpDataProgressCallback");
        return 1;
    }
    return 0;
}

uint32_t CHttpFileClient::ReadFile_Part(void* buffer, uint32_t length, uint64_t timeoutMs) {
    if (buffer == nullptr) return 0;
    const uint32_t start = MS_GetTime();
    uint32_t result;
    {
        CAutoBaseLock lock(&mLock);
        if (mInfo.handle == nullptr) return 0;
        const uint64_t position = mPosition.load();
        if (mInfo.sizeKnown != 0) {
            const uint64_t size = static_cast<uint64_t>(mInfo.fileSize);
            length =
                position >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(length, size - position));
        }
        // Clears a cancel left by an earlier stop, which would otherwise end the loop after one
        // request with result 0.
        mCancel = 0;
        uint32_t done = 0;
        unsigned char* out = static_cast<unsigned char*>(buffer);
        while (done < length && (timeoutMs == 0 || ElapsedMs(start) <= timeoutMs)) {
            mLastDataTime = MS_GetTime();
            // The total is tested between requests: with 25000, new requests begin until 25000 ms
            // have passed, each given at most 10000.
            const uint64_t wait = timeoutMs == 0 ? 0 : std::min(timeoutMs, kPartRequestTimeoutMs);
            const uint32_t n =
                ReadHttpBodyUntil(&mInfo, position + done, out + done, length - done, wait, &mCancel);
            done += n;
            // A request that brings nothing ends the loop, and the bytes gathered so far are still
            // returned.
            if (n == 0 || mCancel.load() != 0) break;
        }
        result = mCancel.load() != 0 ? 0 : done;
        mPosition = position + result;
        const uint32_t elapsed = ElapsedMs(start);
        if (result != 0 && elapsed != 0) mRealTimeSpeed = static_cast<double>(result) / elapsed;
    }
    SleepForSpeedLimit(mReadSpeedLimit.load(), result, start);
    return result;
}

// Takes no lock, because ReadFile_Part holds mLock throughout its requests and a cancel has to
// reach it meanwhile.
void CHttpFileClient::CancelRead() { mCancel = 1; }

int64_t CHttpFileClient::SeekFile(int64_t offset, int origin) {
    CAutoBaseLock lock(&mLock);
    int64_t target = 0;
    if (origin == 0) target = offset;
    if (origin == 1) target = static_cast<int64_t>(mPosition.load()) + offset;
    if (origin == 2) target = mInfo.fileSize + offset;
    // With a known size of 1000, origin 2 and offset -100 give 900, while offset 50 is held at
    // 1000. An origin other than 0, 1 or 2 goes to the start.
    if (target < 0) target = 0;
    if (mInfo.sizeKnown != 0 && target > mInfo.fileSize) target = mInfo.fileSize;
    // Seeking to the current position leaves a running transfer in use.
    if (static_cast<uint64_t>(target) != mPosition.load()) {
        mPosition = static_cast<uint64_t>(target);
        mRestartNeeded = 1;
    }
    return target;
}

uint64_t CHttpFileClient::GetFilePos() { return mPosition.load(); }

uint64_t CHttpFileClient::GetFileSize() {
    CAutoBaseLock lock(&mLock);
    return static_cast<uint64_t>(mInfo.fileSize);
}

int CHttpFileClient::IsFileSizeKnown() {
    CAutoBaseLock lock(&mLock);
    return mInfo.sizeKnown;
}

void CHttpFileClient::LimitReadSpeed(uint64_t bytesPerSecond) { mReadSpeedLimit = bytesPerSecond; }

double CHttpFileClient::GetTotalAvgDownloadSpeedKBPS() {
    CAutoBaseLock lock(&mLock);
    // Checked and used under one hold of the lock, since CloseFile closes the handle under it.
    return mInfo.handle != nullptr ? GetHttpDownloadSpeedBPS(mInfo.handle) / 1000.0 : 0.0;
}

double CHttpFileClient::GetRealTimeDownloadSpeedKBPS() { return mRealTimeSpeed.load(); }
