/*
 * Copies one byte range of a remote resource into a local file on a worker thread. Starting a
 * download first cancels and joins the previous worker, so the plain fields can be set up while no
 * thread reads them. The worker then loops over pieces: read from the client, write to the file,
 * advance the block's copied size, report progress, wait at the pause gate. Because only written
 * bytes are counted, a later attempt carries on from that size. The stop flag, the pause gate and
 * the stop event are how the controlling thread reaches a worker that is copying, paused or
 * waiting to retry.
 */
#include "common/comm/CMultiThreadDownload.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/file_fully_internal.h"
#include "common/comm/net_file_copy_internal.h"

static constexpr int kBlockThreadStackSize = 0x200000;
static constexpr uint64_t kRetryWaitUS = 5000000;
static constexpr uint64_t kPieceTimeoutMs = 10000;

// The download whose worker runs on this thread, so that a listener cannot join it.
static thread_local const CMultiThreadDownload* tWorkerOf = nullptr;

// The result points into the given string, so that string must stay unchanged while the pointer is
// in use.
static const char* TextOrNull(const CBaseStringA& text) {
    return text.GetString()[0] != '\0' ? text.GetString() : nullptr;
}

IMultiThreadDownloadFailedListener::~IMultiThreadDownloadFailedListener() = default;

CMultiThreadDownload::CMultiThreadDownload()
    : mRunning(0),
      mPieceSize(kNetFileCopyBlockSize),
      mStop(0),
      mPauseGate(nullptr, 1),
      mStopEvent(nullptr, 0),
      mpProgress(nullptr),
      mpEnd(nullptr),
      mUserData(0),
      mWaitMode(0) {}

CMultiThreadDownload::~CMultiThreadDownload() { CancelDownload(); }

void CMultiThreadDownload::DownloadFile(int wait, tagMTDOWNLOAD_BLOCK* block, uint32_t pieceSize,
                                        INetFileCopyProgressListener* progress,
                                        IMultiThreadDownloadFailedListener* end, uint64_t userData) {
    // Such a block could never complete: its attempts would repeat forever.
    if (block == nullptr || block->startPos < 0 || block->endPos < block->startPos ||
        block->copiedSize.load() < 0 || block->copiedSize.load() > block->endPos - block->startPos) {
        DbgOutputA(DBG_LEVEL_INFO, "DownloadFile: invalid block\r\n");
        return;
    }
    if (tWorkerOf == this) {
        DbgOutputA(DBG_LEVEL_WARNING, "DownloadFile refused on its own worker thread\r\n");
        return;
    }
    // Also joins a worker that has already finished, so the block, piece size and events below are
    // changed with no worker running.
    CancelDownload();
    mRunning = 1;
    mPieceSize = pieceSize != 0 ? pieceSize : kNetFileCopyBlockSize;
    mStop = 0;
    // The gate may still be closed from a pause, and the stop event is still set from the cancel
    // above. Left so, the new worker would halt after its first piece, and its retry wait would
    // not hold.
    mPauseGate.Set();
    mStopEvent.Reset();
    mpProgress = progress;
    mpEnd = end;
    mUserData = userData;
    mWaitMode = wait != 0 ? 1 : 0;
    // Must be in place before the thread starts, as the worker reads the block through the pointer
    // it is given here.
    mThreads[0].block = block;
    mThreads[0].thread.StartThread("MT_ONEBLOCK", this, reinterpret_cast<uint64_t>(&mThreads[0]), 0,
                                   kBlockThreadStackSize, 0);
    if (wait != 0) WaitForDownloadEnd();
}

void CMultiThreadDownload::WaitForDownloadEnd() {
    // The worker makes one attempt in wait mode and then ends: join it without closing the
    // client it works with.
    mThreads[0].thread.StopThread();
    mThreads[0].client.CloseFile();
    mRunning = 0;
}

void CMultiThreadDownload::CancelDownload() {
    if (tWorkerOf == this) {
        DbgOutputA(DBG_LEVEL_WARNING, "CancelDownload refused on its own worker thread\r\n");
        return;
    }
    DbgOutputA(DBG_LEVEL_INFO, "CancelDownload +++!!\r\n");
    // Set before the gate and the event are signalled, so a worker woken by either finds the stop
    // flag already raised. Without opening the gate, the join below would wait for ever on a
    // paused worker.
    mStop = 1;
    mpProgress = nullptr;
    mpEnd = nullptr;
    mUserData = 0;
    mPauseGate.Set();
    mStopEvent.Set();
    mThreads[0].client.CloseFile();
    mThreads[0].thread.StopThread();
    mRunning = 0;
    DbgOutputA(DBG_LEVEL_INFO, "CancelDownload ---!!\r\n");
}

void CMultiThreadDownload::PauseDownload() {
    if (mRunning.load() != 0) mPauseGate.Reset();
}

void CMultiThreadDownload::ResumeDownload() {
    if (mRunning.load() != 0) mPauseGate.Set();
}

// Outside wait mode the worker does not clear this when its block is complete; it stays 1 until a
// cancel.
int CMultiThreadDownload::IsDownloadingStart() { return mRunning.load(); }

// One call is one attempt. The result 1 asks for another, 0 ends the worker. The thread mark is
// set only around the attempt, which covers the listener calls made inside it.
int CMultiThreadDownload::ThreadLoop(uint64_t value) {
    tWorkerOf = this;
    const int again = DownloadOneBlock(reinterpret_cast<tagMTDOWNLOAD_THREADINFO*>(value));
    tWorkerOf = nullptr;
    return again;
}

int CMultiThreadDownload::DownloadOneBlock(tagMTDOWNLOAD_THREADINFO* info) {
    tagMTDOWNLOAD_BLOCK* block = info->block;
    const int64_t need = block->endPos - block->startPos;
    // A block that is already whole, including an empty one with startPos equal to endPos, ends
    // here without opening anything and without a call to the end listener.
    if (block->copiedSize.load() == need) return 0;
    int completed = 0;
    CHttpFileClient& client = info->client;
    if (client.OpenFile(block->url.GetString(), TextOrNull(block->token), block->authType,
                        TextOrNull(block->user), TextOrNull(block->password), block->useProxy,
                        block->proxyType, TextOrNull(block->proxy), TextOrNull(block->proxyUser),
                        TextOrNull(block->proxyPassword)) == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "NetFile(%s) open failed\r\n", block->url.GetString());
    } else if (FILE* file = std::fopen(block->localPath.GetString(), "r+b"); file == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "local file(%s) open failed, err is:%s\r\n", block->localPath.GetString(),
                   std::strerror(errno));
    } else if (std::fseek(file, static_cast<long>(block->startPos + block->copiedSize.load()), SEEK_SET) !=
               0) {
        DbgOutputA(DBG_LEVEL_INFO, "local file(%s) seek failed, err is:%s\r\n", block->localPath.GetString(),
                   std::strerror(errno));
        std::fclose(file);
    } else {
        DbgOutputA(DBG_LEVEL_INFO, "StartPos = %lld, Copied Size = %lld, total need=%lld!!\r\n",
                   static_cast<long long>(block->startPos), static_cast<long long>(block->copiedSize.load()),
                   static_cast<long long>(need));
        std::vector<unsigned char> buffer(mPieceSize);
        // File and client must stand at the same offset. With startPos 1000, endPos 5000 and
        // copiedSize 1500, need is 4000, both go to 2500 and 2500 bytes remain; pieces of at most
        // 1024 then ask for 1024, 1024 and 452.
        client.SeekFile(block->startPos + block->copiedSize.load(), 0);
        uint32_t pieceStart = MS_GetTime();
        while (block->copiedSize.load() < need) {
            if (mStop.load() != 0) {
                DbgOutputA(DBG_LEVEL_INFO, "force stopping!!\r\n");
                break;
            }
            const uint32_t want =
                static_cast<uint32_t>(std::min<int64_t>(need - block->copiedSize.load(), mPieceSize));
            const uint32_t n = client.ReadFile_Continue(buffer.data(), want, kPieceTimeoutMs);
            if (n == 0) {
                DbgOutputA(DBG_LEVEL_INFO, "Read Net File return == 0!!\r\n");
                break;
            }
            // A piece written only in part is not counted, so the next attempt fetches it again
            // and overwrites it from the same offset.
            if (WriteFileFully(file, buffer.data(), n) != n) break;
            block->copiedSize += n;
            if (mStop.load() != 0) {
                DbgOutputA(DBG_LEVEL_INFO, "force stopping!!\r\n");
                break;
            }
            const uint32_t now = MS_GetTime();
            // Two readings in the same millisecond would give a zero interval, so the previous
            // speed is kept.
            if (now != pieceStart) block->speed = NetFileCopySpeed(n, now - pieceStart);
            pieceStart = now;
            if (INetFileCopyProgressListener* progress = mpProgress.load()) {
                uint64_t limit = 0;
                progress->OnNetFileCopyProgress(mUserData.load(),
                                                static_cast<uint64_t>(block->copiedSize.load()),
                                                static_cast<uint64_t>(need), block->speed.load(), &limit);
                client.LimitReadSpeed(limit);
            }
            // Pausing takes effect here, between pieces. This also holds after the last piece, so
            // a paused download reports its end only once resumed.
            mPauseGate.Wait();
        }
        completed = block->copiedSize.load() == need ? 1 : 0;
        std::fclose(file);
    }
    client.CloseFile();
    block->speed = 0.0;
    // A cancelled attempt is not reported. A failed one is, with completed 0, before each retry.
    if (mStop.load() == 0) {
        if (IMultiThreadDownloadFailedListener* end = mpEnd.load())
            end->OnMultiThreadDownloadEnd(mUserData.load(), completed);
    }
    if (completed != 0 || mWaitMode.load() != 0) return 0;
    // Waiting on the event instead of sleeping lets a cancel cut the retry delay short.
    mStopEvent.WaitUS(kRetryWaitUS);
    return mStop.load() == 0 ? 1 : 0;
}
