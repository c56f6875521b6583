#pragma once
// One remote HTTP(S) resource read like a file: open (learning its size), a position, seeks,
// streaming reads served by one continuous transfer on the reader thread "HttpRead", and
// ranged reads on the caller's thread; an optional speed limit.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseThread.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/comm/HttpAccess.h"
#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CHttpFileClient : public IThreadFuncInterface, public IHttpDataCallback {
public:
    CHttpFileClient();
    ~CHttpFileClient() override;
    CHttpFileClient(const CHttpFileClient&) = delete;
    CHttpFileClient& operator=(const CHttpFileClient&) = delete;

    // The connection parameters of HttpAccess.h; 1 when the resource opened.
    int OpenFile(const char* url, const char* token, long authType, const char* user, const char* password,
                 int useProxy, long proxyType, const char* proxy, const char* proxyUser,
                 const char* proxyPassword);
    // Makes a streaming transfer abort at its next progress tick.
    void PrepareClose();
    // Ends every transfer (a streaming read in progress returns first) and closes; always 1.
    int CloseFile();
    // Streaming: the bytes the running transfer poured in before the buffer was full, the
    // transfer ended or timeoutMs (0 or all ones: no limit) passed; later bytes go to the next
    // read, none lost or repeated. A read that would reach the end of a resource of known size
    // returns its bytes only once the transfer ended cleanly right there (a body that runs on is
    // not the resource); otherwise 0, and the next read asks again from the position.
    uint32_t ReadFile_Continue(void* buffer, uint32_t length, uint64_t timeoutMs);
    // Ranged requests on the caller's thread; 0 with the position kept when cancelled.
    uint32_t ReadFile_Part(void* buffer, uint32_t length, uint64_t timeoutMs);
    void CancelRead();
    // origin 0 from the start, 1 from the position, 2 from the end; the new position.
    int64_t SeekFile(int64_t offset, int origin);
    uint64_t GetFilePos();
    // 0 when unknown.
    uint64_t GetFileSize();
    // Bytes per second until the next open or close; 0 = none.
    void LimitReadSpeed(uint64_t bytesPerSecond);
    double GetTotalAvgDownloadSpeedKBPS();
    double GetRealTimeDownloadSpeedKBPS();
    // 1 when the opened resource announced a length (0 included).
    int IsFileSizeKnown();

    int ThreadLoop(uint64_t value) override;
    uint32_t OnHttpDataRecvCallback(const unsigned char* data, uint32_t length, uint64_t userData) override;
    int OnHttpDataProgressCallback(uint64_t userData) override;

private:
    void StartHttpReadThread();
    void StopHttpReadThread();
    tagHTTPFILEINFO* GetHttpFileInfo();
    // Binds the caller's memory as the read buffer (empty) for the writer callback; reachesEnd:
    // filling it reaches the end of the resource.
    void BindReadBuffer(void* buffer, uint32_t length, bool reachesEnd);

    CBaseLock mLock;
    tagHTTPFILEINFO mInfo;
    std::atomic<int> mClosing;
    std::atomic<int> mCancel;
    std::atomic<uint64_t> mPosition;
    std::atomic<int> mRestartNeeded;
    CBaseThread mReadThread;
    CBaseLock mBufferLock;
    CBaseBuffer mReadBuffer;
    bool mReadReachesEnd;  // under the buffer lock: a full buffer waits for the transfer's end
    CBaseEvent mSpaceEvent;
    CBaseEvent mReadDoneEvent;
    CBaseEvent mIdleEvent;
    std::atomic<uint64_t> mLastDataTime;
    uint64_t mSpeedWindowStart;  // reader thread only
    uint64_t mSpeedWindowBytes;
    std::atomic<double> mRealTimeSpeed;
    std::atomic<uint64_t> mReadSpeedLimit;
    std::atomic<int> mTransferRunning;  // 1 from a reader start until its transfer ended
    std::atomic<int> mTransferClean;    // set as it ended: the answer was taken and ended cleanly
};
