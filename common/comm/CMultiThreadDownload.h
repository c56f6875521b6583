#pragma once
// One byte range (a block) of an HTTP(S) resource into its place in an existing local file,
// on the worker thread "MT_ONEBLOCK": pause, resume and cancel, resumable from the block's
// copied size. Outside wait mode a failing attempt is retried every 5 s until the block is
// complete or the download is cancelled.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseThread.h"
#include "common/base/IThreadFuncInterface.h"
#include "common/comm/CHttpFileClient.h"
#include "common/comm/NetFileCopyProgressListener.h"
#include "common/platform/zolt_common_export.h"

// The caller's block; kept alive by the caller until the download ends. The worker updates
// copiedSize and speed while the caller may read them.
struct tagMTDOWNLOAD_BLOCK {
    CBaseStringA url;
    CBaseStringA localPath;  // must exist; opened for update ("r+")
    CBaseStringA token;      // connection parameters of HttpAccess.h; "" stands for none
    long authType = 0;
    CBaseStringA user;
    CBaseStringA password;
    int useProxy = 0;
    long proxyType = 0;
    CBaseStringA proxy;
    CBaseStringA proxyUser;
    CBaseStringA proxyPassword;
    int64_t startPos = 0;                // first byte, in the resource and in the local file
    int64_t endPos = 0;                  // the byte after the last
    std::atomic<int64_t> copiedSize{0};  // resumes at startPos + copiedSize
    std::atomic<double> speed{0.0};      // bytes per millisecond of the last piece
};

struct tagMTDOWNLOAD_THREADINFO {
    tagMTDOWNLOAD_BLOCK* block = nullptr;
    CHttpFileClient client;
    CBaseThread thread;
};

class ZOLT_COMMON_API IMultiThreadDownloadFailedListener {
public:
    virtual ~IMultiThreadDownloadFailedListener();
    // On the worker after every attempt that was not cancelled; completed 1 for a whole block.
    virtual void OnMultiThreadDownloadEnd(uint64_t userData, int completed) = 0;
};

class ZOLT_COMMON_API CMultiThreadDownload : public IThreadFuncInterface {
public:
    CMultiThreadDownload();
    ~CMultiThreadDownload() override;
    CMultiThreadDownload(const CMultiThreadDownload&) = delete;
    CMultiThreadDownload& operator=(const CMultiThreadDownload&) = delete;

    // Cancels a download in progress, then starts the worker on the block (pieceSize 0: 512
    // KiB). A block that cannot be valid (start < 0, end < start, copied size outside the
    // block) is refused. wait non-zero: one attempt, and the call returns once it ended.
    void DownloadFile(int wait, tagMTDOWNLOAD_BLOCK* block, uint32_t pieceSize,
                      INetFileCopyProgressListener* progress, IMultiThreadDownloadFailedListener* end,
                      uint64_t userData);
    // Stops the download and waits for the worker; refused from the worker's own listeners.
    void CancelDownload();
    // The worker halts after the piece it is on.
    void PauseDownload();
    void ResumeDownload();
    int IsDownloadingStart();

    int ThreadLoop(uint64_t value) override;

private:
    int DownloadOneBlock(tagMTDOWNLOAD_THREADINFO* info);
    void WaitForDownloadEnd();

    std::atomic<int> mRunning;
    tagMTDOWNLOAD_THREADINFO mThreads[1];
    uint32_t mPieceSize;
    std::atomic<int> mStop;
    CBaseEvent mPauseGate;
    CBaseEvent mStopEvent;
    std::atomic<INetFileCopyProgressListener*> mpProgress;
    std::atomic<IMultiThreadDownloadFailedListener*> mpEnd;
    std::atomic<uint64_t> mUserData;
    std::atomic<int> mWaitMode;
};
