#include "dataprocess/acquisition/CBaseDataFollowPushSource.h"

#include <chrono>
#include <cmath>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/ReadBlockPool_internal.h"
#include "dataprocess/acquisition/SpinFirstLock_internal.h"
#include "dataprocess/acquisition/StreamDropAligner_internal.h"
#include "dataprocess/acquisition/pipeline_thread_mark_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr int kThreadStack = 0x400000;
constexpr uint32_t kReportIntervalMs = 1000;
constexpr int32_t kReplayAheadFrames = 3;
constexpr int kMaxSpanFrames = 3;
constexpr double kDspLateBaseMs = 10000.0;
constexpr uint32_t kReplayStartDelayMs = 20;
// How long the writer watches an empty queue before it sleeps.
constexpr int kBriefWaitUs = 50;
// Items (with their blocks) the writer hands back for the next reads.
constexpr size_t kSpareItems = 8;

inline void CpuRelax() { __builtin_ia32_pause(); }

bool IsReplay() { return gRadarParameter.fileReplayMode != 0; }

// 10 s plus one frame's chirp-and-frame time, in whole milliseconds; a sum that is not a finite
// positive number adds nothing, a huge one saturates.
double DspLateLimitMs() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    const double sumUs = chip.chirpStartTimeUS + chip.chirpUpTimeUS + chip.chirpDownTimeUS +
                         chip.chirpStopTimeUS + chip.framePreTimeUS + chip.frameNOPTimeUS;
    double extraMs = std::trunc(sumUs / 1000.0);
    if (!(extraMs > 0.0)) extraMs = 0.0;
    if (extraMs > 4294967295.0) extraMs = 4294967295.0;
    return kDspLateBaseMs + extraMs;
}
}  // namespace

CBaseDataFollowPushSource::CBaseDataFollowPushSource()
    : mResetFlag(0),
      mState(0),
      mResumeEvent(nullptr, 1),
      mReaderExit(0),
      mSpaceEvent(nullptr, 0),
      mWriterExit(0),
      mDataEvent(nullptr, 0),
      mDropAligner(std::make_unique<StreamDropAligner>()),
      mFrameCounter(0),
      mLastBacklogReport(0),
      mQueueLimitBytes(kDefaultQueueLimitBytes),
      mReadBlocks(ReadBlockPool::Create()) {
    mResumeEvent.Set();
}

CBaseDataFollowPushSource::~CBaseDataFollowPushSource() {
    if (mState != 0) Stop();
}

int CBaseDataFollowPushSource::RefuseOnPipelineThread(const char* operation) {
    if (!IsPipelineThread()) return 0;
    DbgOutputA(DBG_LEVEL_WARNING, "<%s> %s refused on a pipeline thread!\r\n", mName.GetString(), operation);
    return 1;
}

void CBaseDataFollowPushSource::AddSourceDataListener(IRadarSourceDataListener* listener, uint64_t user) {
    mSourceDataListeners.AddListener(listener, user);
}

void CBaseDataFollowPushSource::DelSourceDataListener(IRadarSourceDataListener* listener) {
    mSourceDataListeners.DelListener(listener);
}

void CBaseDataFollowPushSource::DelAllSourceDataListener() { mSourceDataListeners.DelAllListener(); }

void CBaseDataFollowPushSource::Start() {
    CAutoBaseLock control(&mControlLock);
    if (mState != 0) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> Already Start!\r\n", mName.GetString());
        return;
    }
    mFrameCounter = 0;
    mResetFlag = 0;
    SetStateForReader(1);
    mResumeEvent.Set();
    mLastBacklogReport = 0;
    DbgOutputA(DBG_LEVEL_INFO, "Filter<%s> Start +++\r\n", mName.GetString());
    // Children first, so that they are ready before data flows.
    mOutputs.CollectChildren();
    mOutputs.StartChildren();
    DbgOutputA(DBG_LEVEL_INFO, "Filter<%s> OnStart Start\r\n", mName.GetString());
    if (!IsReplay() && gRadarParameter.dataSaveInfo.saveData != 0) mSaver.StartSaveToFile();
    OnStart();
    CBaseStringA threadName;
    // Both events are cleared before the reader runs: a block it queues at once must leave its
    // signal for the writer.
    mReaderExit = 0;
    mSpaceEvent.Reset();
    mWriterExit = 0;
    mDataEvent.Reset();
    mDropAligner->Reset();
    {
        SpinFirstLock guard(mQueueLock);
        mWriterSleeping = true;
        mSpaceWaiters = 0;
        mDroppedBytes = 0;
    }
    threadName.Format("%s_Read", mName.GetString());
    mReaderThread.StartThread(threadName.GetString(), this, 0, 0, kThreadStack, 0);
    threadName.Format("%s_Write", mName.GetString());
    mWriterThread.StartThread(threadName.GetString(), this, 1, 0, kThreadStack, 0);
    DbgOutputA(DBG_LEVEL_INFO, "Filter<%s> Start ---\r\n", mName.GetString());
}

void CBaseDataFollowPushSource::Stop() {
    if (RefuseOnPipelineThread("Stop")) return;
    CAutoBaseLock control(&mControlLock);
    if (mState == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> Has Stopped!\r\n", mName.GetString());
        return;
    }
    DbgOutputA(DBG_LEVEL_INFO, "<%s> Stop +++ !\r\n", mName.GetString());
    mReaderExit = 1;
    SetStateForReader(0);
    mResumeEvent.Set();
    mSpaceEvent.Set();
    mWriterExit = 1;
    mDataEvent.Set();
    OnPrepareStop();
    mOutputs.PrepareStopChildren();
    mReaderThread.StopThread();
    mWriterThread.StopThread();
    OnStop();
    mSaver.StopSaveToFile();
    mOutputs.FinishStopChildren();
    mCarry.Clear();
    {
        SpinFirstLock guard(mQueueLock);
        mQueue.Clear();
        mItemInHand = false;
        for (tagDATAFOLLOWBUFFER* spare : mSpareItems) delete spare;
        mSpareItems.clear();
    }
    DbgOutputA(DBG_LEVEL_INFO, "<%s> Stop --- !\r\n", mName.GetString());
}

void CBaseDataFollowPushSource::Pause() {
    if (RefuseOnPipelineThread("Pause")) return;
    CAutoBaseLock control(&mControlLock);
    if (mState == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "Source<%s> has Stopped!\r\n", mName.GetString());
        return;
    }
    // Paused already: the reader is parked and would never signal again.
    if (mState == 2) return;
    mResumeEvent.Reset();
    SetStateForReader(2);
    mSpaceEvent.Set();
    {
        std::unique_lock<std::mutex> lock(mParkMutex);
        mParkChanged.wait(lock, [this] { return mReaderParked; });
    }
    OnPause();
}

void CBaseDataFollowPushSource::Resume() {
    CAutoBaseLock control(&mControlLock);
    if (mState == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "Source<%s> has Stopped!\r\n", mName.GetString());
        return;
    }
    SetStateForReader(1);
    mResumeEvent.Set();
    OnResume();
}

void CBaseDataFollowPushSource::ResetData() { mResetFlag = 1; }

void CBaseDataFollowPushSource::OnStart() {}

void CBaseDataFollowPushSource::OnStop() {}

void CBaseDataFollowPushSource::OnPause() {}

void CBaseDataFollowPushSource::OnResume() {}

void CBaseDataFollowPushSource::SetName(const char* name) { mName.Set(name); }

const char* CBaseDataFollowPushSource::GetName() { return mName.GetString(); }

int CBaseDataFollowPushSource::GetState() { return mState; }

int CBaseDataFollowPushSource::AddOutput(IBaseDataFollowFilter* child) {
    return mOutputs.Add(child, mName.GetString(), mState != 0);
}

int CBaseDataFollowPushSource::DelOutput(IBaseDataFollowFilter* child) {
    return mOutputs.Del(child, mName.GetString(), mState != 0);
}

void CBaseDataFollowPushSource::DelAllOutput() { mOutputs.DelAll(mName.GetString(), mState != 0); }

void CBaseDataFollowPushSource::DumpPerformance(const char* indent, int /*depth*/) {
    uint64_t readKernel = 0, readUser = 0, writeKernel = 0, writeUser = 0;
    if (!mReaderThread.IsThreadExit())
        GetThreadRunTimeInfoIn_Win32(mReaderThread.GetThreadHandle(), &readKernel, &readUser);
    if (!mWriterThread.IsThreadExit())
        GetThreadRunTimeInfoIn_Win32(mWriterThread.GetThreadHandle(), &writeKernel, &writeUser);
    CBaseStringA text;
    GetPerformanceInfo(&text);
    const char* prefix = indent != nullptr ? indent : "";
    DbgOutputA(DBG_LEVEL_INFO, "%s%s used time(krnl, user): read=%.3fs, %.3fs; transfer=%.3fs, %.3fs, %s\r\n",
               prefix, mName.GetString(), readKernel / 1000.0, readUser / 1000.0, writeKernel / 1000.0,
               writeUser / 1000.0, text.GetString());
    mOutputs.DumpChildren(prefix, 1);
    DbgOutputA(DBG_LEVEL_INFO, "Dump End\r\n");
}

void CBaseDataFollowPushSource::GetPerformanceInfo(CBaseStringA* text) {
    if (text != nullptr) text->Free();
}

int CBaseDataFollowPushSource::HasIncompleteData() {
    {
        SpinFirstLock guard(mQueueLock);
        // An item the writer took is out of the queue but not yet with the children.
        if (mQueue.GetCount() > 0 || mItemInHand) return 1;
    }
    return mOutputs.ChildrenIncomplete();
}

int64_t CBaseDataFollowPushSource::GetQueuedBytes() {
    SpinFirstLock guard(mQueueLock);
    return mQueue.GetTotalBytes();
}

void CBaseDataFollowPushSource::ReportStreamCacheOOM(int count) {
    const uint32_t now = MS_GetTime();
    const uint32_t last = mLastBacklogReport;
    if (last != 0 && static_cast<uint32_t>(now - last) <= kReportIntervalMs) return;
    mLastBacklogReport = now;
    DbgOutputA(DBG_LEVEL_INFO, "%s:Stream Cache OOM, Buffer Count = %d\r\n", mName.GetString(), count);
}

int CBaseDataFollowPushSource::ThreadLoop(uint64_t value) {
    CPipelineThreadMark mark;
    if (value == 0)
        ReaderLoop();
    else
        WriterLoop();
    return 0;
}

void CBaseDataFollowPushSource::ReaderLoop() {
    if (IsReplay()) MS_Sleep(kReplayStartDelayMs);
    OnReadThreadStart();
    tagDATAFOLLOWBUFFER* item = nullptr;  // the next read's item
    while (!mReaderExit) {
        if (mState == 2) {
            ParkReader();
            continue;
        }
        if (item == nullptr) item = NewReadItem();
        CBaseBuffer* block = item->data.GetPtr();
        const int length = ReadBlock(block);
        if (length > 0 && block->GetAvailSize() != static_cast<uint32_t>(length))
            block->SetAvailSize(static_cast<uint32_t>(length));
        if (length <= 0 || block->GetAvailSize() == 0) {
            // An empty read leaves its block for the next one, unless it changed the memory.
            if (!mReadBlocks->Reuse(block)) {
                delete item;
                item = nullptr;
            }
            continue;
        }
        item = QueueBlock(item);
    }
    delete item;
    OnReadThreadEnd();
}

void CBaseDataFollowPushSource::SetStateForReader(int state) {
    {
        std::lock_guard<std::mutex> guard(mParkMutex);
        mState = state;
    }
    mParkChanged.notify_all();
}

void CBaseDataFollowPushSource::ParkReader() {
    // "Parked" is a state, not a signal: a Pause right after a Resume finds the reader still
    // parked (it has not run since) and returns at once; the reader leaves only when it sees the
    // state changed, under the same lock that changes it, so no Resume-Pause pair can slip by.
    std::unique_lock<std::mutex> lock(mParkMutex);
    mReaderParked = true;
    mParkChanged.notify_all();
    mParkChanged.wait(lock, [this] { return mState != 2 || mReaderExit != 0; });
    mReaderParked = false;
}

tagDATAFOLLOWBUFFER* CBaseDataFollowPushSource::NewReadItem() {
    return new tagDATAFOLLOWBUFFER{0, 0, 0, -1, CSmartPtr<CBaseBuffer>(mReadBlocks->NewBlock())};
}

tagDATAFOLLOWBUFFER* CBaseDataFollowPushSource::QueueBlock(tagDATAFOLLOWBUFFER* item) {
    // Read outside the lock: the hold stays a few queue operations.
    uint64_t now = MS_GetTime();
    SpinFirstLock::Acquire(mQueueLock);
    if (IsReplay()) {
        tagDATAFOLLOWBUFFER* first = mQueue.GetHead();
        tagDATAFOLLOWBUFFER* last = mQueue.GetTail();
        if (first != nullptr && last->frameIndex >= first->frameIndex &&
            static_cast<int32_t>(static_cast<uint32_t>(last->frameIndex - first->frameIndex)) >
                kReplayAheadFrames) {
            ++mSpaceWaiters;
            SpinFirstLock::Release(mQueueLock);
            mSpaceEvent.Wait();
            now = MS_GetTime();
            SpinFirstLock::Acquire(mQueueLock);
            --mSpaceWaiters;
        }
    } else {
        // A writer held up by a child must not grow the queue without bound.
        int dropped = 0;
        const int64_t limit = mQueueLimitBytes;
        while (mQueue.GetCount() > 0 && mQueue.GetTotalBytes() + item->GetLength() > limit) {
            tagDATAFOLLOWBUFFER* head = mQueue.TakeHead();
            mDroppedBytes += head->GetLength();
            delete head;
            ++dropped;
        }
        if (dropped > 0) ReportStreamCacheOOM(mQueue.GetCount() + dropped);
    }
    item->timeStamp = now;
    item->frameIndex = mFrameCounter.fetch_add(1);
    mQueue.AddItem(item);
    // Only a writer that found the queue empty waits for the event; a signal per block cost a
    // wake-up per block.
    const bool wake = mWriterSleeping;
    mWriterSleeping = false;
    tagDATAFOLLOWBUFFER* spare = nullptr;
    if (!mSpareItems.empty()) {
        spare = mSpareItems.back();
        mSpareItems.pop_back();
    }
    SpinFirstLock::Release(mQueueLock);
    // Published after the release, so that a watching writer finds the lock free. Only the reader
    // writes it: a plain store spares a locked instruction.
    mQueuedBlocks.store(mQueuedBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (wake) mDataEvent.Set();
    return spare;
}

void CBaseDataFollowPushSource::KeepSpareLocked(tagDATAFOLLOWBUFFER** item) {
    if (*item == nullptr || mSpareItems.size() >= kSpareItems) return;
    mSpareItems.push_back(*item);
    *item = nullptr;
}

tagDATAFOLLOWBUFFER* CBaseDataFollowPushSource::SpareOrDelete(tagDATAFOLLOWBUFFER* item) {
    // A block no node kept, still in its own memory, serves the next read: no allocation and no
    // cold memory per block.
    if (item->data.IsOnlyHandle() && mReadBlocks->Reuse(item->data.GetPtr())) {
        item->timeStamp = 0;
        item->frameIndex = 0;
        item->channel = 0;
        item->subIndex = -1;
        return item;
    }
    delete item;
    return nullptr;
}

int CBaseDataFollowPushSource::IsLateForDsp(int span, int32_t age) {
    if (IsReplay() || gRadarParameter.chipConfigInfo.dspOutputType == 0) return 0;
    return span > kMaxSpanFrames && static_cast<double>(age) > DspLateLimitMs() ? 1 : 0;
}

void CBaseDataFollowPushSource::HandleItem(tagDATAFOLLOWBUFFER* item, int span, int32_t age, bool* stopList) {
    const unsigned char* bytes = item->data->GetBuffer();
    const int length = static_cast<int>(item->GetLength());
    if (item->channel != 0) {
        const int channel = item->channel;
        const int subIndex = item->subIndex;
        mSourceDataListeners.Dispatch<IRadarSourceDataListener>(
            [&](IRadarSourceDataListener* l, uint64_t user) {
                l->OnRadarExtraDataAvailble(channel, subIndex, bytes, length, user);
            });
        return;
    }
    mSourceDataListeners.Dispatch<IRadarSourceDataListener>([&](IRadarSourceDataListener* l, uint64_t user) {
        l->OnRadarSourceDataAvailble(bytes, length, user);
    });
    const int resetFlag = mResetFlag;
    if (resetFlag) {
        DropFromStream(item);
        *stopList = true;
        return;
    }
    if (IsLateForDsp(span, age)) {
        DropFromStream(item);
        ReportStreamCacheOOM(span);
        return;
    }
    // After the listeners: they see every block whole.
    if (item->subIndex < 0 && !mDropAligner->Align(item)) return;
    for (CBaseDataFollowPushOutput* child : mOutputs.Running()) {
        if (mWriterExit || mState == 0) break;
        child->PushData(item, resetFlag);
    }
}

void CBaseDataFollowPushSource::DropFromStream(const tagDATAFOLLOWBUFFER* item) {
    // Only the unwrapped stream is dealt over the decoders' streams; a wrapper payload goes to
    // the stream its subtype names, whole or not at all.
    if (item->subIndex < 0) mDropAligner->Dropped(item->GetLength());
}

void CBaseDataFollowPushSource::WaitBrieflyForBlock(uint64_t queuedSoFar) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kBriefWaitUs);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (mQueuedBlocks.load(std::memory_order_relaxed) != queuedSoFar || mWriterExit || mState != 1)
                return;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until) return;
    }
}

void CBaseDataFollowPushSource::WriterLoop() {
    mDataEvent.Wait();
    CDataFollowBufferList local;
    bool waitedBriefly = false;
    tagDATAFOLLOWBUFFER* spare = nullptr;  // handed to the reader at the next take
    while (!mWriterExit) {
        if (mState == 2) {
            mItemInHand = false;
            mResumeEvent.Wait();
            continue;
        }
        tagDATAFOLLOWBUFFER* item;
        int span = 0;
        int32_t age = 0;
        bool spaceWaiters;
        uint64_t queuedSoFar;
        uint64_t droppedBefore;
        {
            SpinFirstLock guard(mQueueLock);
            KeepSpareLocked(&spare);
            item = mQueue.TakeHead();
            droppedBefore = mDroppedBytes;
            mDroppedBytes = 0;
            // Coming back for the next item means the last one reached the children.
            mItemInHand = item != nullptr;
            if (item == nullptr && waitedBriefly) mWriterSleeping = true;
            queuedSoFar = mQueuedBlocks.load(std::memory_order_relaxed);
            spaceWaiters = mSpaceWaiters > 0;
            tagDATAFOLLOWBUFFER* first = mQueue.GetHead();
            tagDATAFOLLOWBUFFER* last = mQueue.GetTail();
            if (first != nullptr) {
                if (last->frameIndex >= first->frameIndex)
                    span = static_cast<int>(static_cast<uint32_t>(last->frameIndex - first->frameIndex));
                age = static_cast<int32_t>(static_cast<uint32_t>(last->timeStamp - first->timeStamp));
            }
        }
        // Only a replay reader waits for space.
        if (spaceWaiters) mSpaceEvent.Set();
        mDropAligner->Dropped(droppedBefore);
        if (item == nullptr) {
            // A streaming device queues the next block within microseconds: watching for it
            // briefly spares the reader a wake-up call and the writer a sleep per block.
            if (!waitedBriefly) {
                WaitBrieflyForBlock(queuedSoFar);
                waitedBriefly = true;
                continue;
            }
            mDataEvent.Wait();
            waitedBriefly = false;
            continue;
        }
        waitedBriefly = false;
        if (!IsReplay()) mSaver.SaveBlock(item->data->GetBuffer(), item->GetLength());
        if (gRadarParameter.chipConfigInfo.MCUDataWrapper != 0) {
            UnpackMCUDataWrapper(&mCarry, item->data->GetBuffer(), static_cast<int>(item->GetLength()),
                                 &mFrameCounter, &local);
            delete item;
        } else {
            bool stopList = false;
            HandleItem(item, span, age, &stopList);
            delete spare;
            spare = SpareOrDelete(item);
        }
        bool stopList = false;
        for (int i = 0; i < local.GetCount() && !stopList; ++i)
            HandleItem(local.GetAt(i), span, age, &stopList);
        local.Clear();
        if (mResetFlag) {
            mCarry.Clear();
            uint64_t cleared;
            {
                SpinFirstLock guard(mQueueLock);
                cleared = static_cast<uint64_t>(mQueue.GetTotalBytes()) + mDroppedBytes;
                mDroppedBytes = 0;
                mQueue.Clear();
            }
            mDropAligner->Dropped(cleared);
            mResetFlag = 0;
        }
    }
    delete spare;
}
