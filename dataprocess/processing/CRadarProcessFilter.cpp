/*
 * Moves planes from a producer thread through per-channel queues to a process thread that runs the
 * algorithm hook frame by frame. ProcessData files each plane and wakes the thread once every used
 * queue holds a pop; ThreadLoop then aligns the heads, empties one pop per queue into reused work
 * buffers and calls ProcessFrame. The queue lock guards the queues and the waiting flags, the
 * processing lock guards the algorithm state. OnStart and OnStop take the processing lock before
 * the queue lock, while the process thread holds them one after the other, so the two cannot block
 * each other.
 */
#include "dataprocess/processing/CRadarProcessFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/pipeline_thread_mark_internal.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"

namespace {
constexpr int kProcessThreadStack = 0x400000;
}  // namespace

// Both arrays get at least one element even for a capacity of 0. The frame geometry stays 0 until
// OnStart computes it, so nothing is queued before a start.
template <class TBase>
CRadarProcessFilterFrame<TBase>::CRadarProcessFilterFrame(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor)
    : mDescriptor(descriptor),
      mTxCount(0),
      mRxCount(0),
      mProcessedCount(0),
      mExitFlag(0),
      mDataEvent(nullptr, 0),
      mDataReady(0),
      mQueues(new CDataFollowBufferList[std::max(descriptor.queueCapacity, 1)]),
      mSpaceEvent(nullptr, 0),
      mLastTimeoutLine(0),
      mUsedQueueCount(0),
      mPlaneSize(0),
      mPopSize(0),
      mQueueing(0),
      mAlgorithmStateBuilt(0),
      mLastStarvedLine(0),
      mProcessWaiting(false),
      mSpaceWaiters(0),
      mWorkFrameIndex(new uint64_t[std::max(descriptor.queueCapacity, 1)]()) {
    this->SetName(descriptor.name);
}

// The derived part is already gone here, so the hooks resolve to this class. A derived filter has
// stopped itself by then, and this second pass finds mAlgorithmStateBuilt at 0 and frees nothing.
template <class TBase>
CRadarProcessFilterFrame<TBase>::~CRadarProcessFilterFrame() { StopBeforeDestruction(); }

template <class TBase>
void CRadarProcessFilterFrame<TBase>::StopBeforeDestruction() {
    if (this->GetState() != 0) {
        this->PrepareStop();
        this->FinishStop();
    }
    // Runs even for a filter that was not started; the queues are simply cleared again and the
    // state flag prevents a second free.
    OnStop();
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::ComputeFrameGeometry() {
    // A snapshot of the global parameters: the sizes the queues and work buffers rely on change
    // only at the next start.
    const tagRADAR_PROCESS_FRAME_GEOMETRY g = RadarProcessFilter_FrameGeometry(mDescriptor, gRadarParameter);
    mTxCount = g.txCount;
    mRxCount = g.rxCount;
    mUsedQueueCount = g.usedQueueCount;
    mPlaneSize = g.planeSize;
    mPopSize = g.popSize;
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::OnStart() {
    // Held to the end of the start. The new thread may already pop a frame, but RunFrame has to
    // wait for this lock until OnCreateAlgorithmState is done.
    CAutoBaseLock processing(&mProcessingLock);
    {
        CAutoBaseLock guard(&mQueueLock);
        mLastTimeoutLine = 0;
        mLastStarvedLine = 0;
        mProcessWaiting = false;
        ClearQueues();
    }
    ComputeFrameGeometry();
    // Sizes of 0 (or beyond an int) would spin the thread on empty buffers.
    const char* failedKey = nullptr;
    if (gRadarParameter.chipConfigInfo.samplesPerChirp <= 0)
        failedKey = "samplesPerChirp";
    else if (mPlaneSize == 0)
        failedKey = RadarPlaneRowsKey(mDescriptor.planeRows);
    else if (mPopSize == 0)
        failedKey = RadarPlaneRowsKey(mDescriptor.popRows);
    // The hook is asked only once the geometry has passed, so it can count on plane and pop sizes
    // other than 0.
    if (failedKey == nullptr) failedKey = OnComputeDerivedValues();
    if (failedKey != nullptr)
        DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid configuration (%s), filter idle\r\n", this->GetName(), failedKey);
    // A requirement of 0 accepts any antenna setup; a requirement of 8 accepts 2 Tx x 4 Rx but not
    // 1 x 4. A mismatch only turns queueing off: no warning is written and the algorithm state is
    // still built.
    const bool virtualChannelsFit = mDescriptor.requiredVirtualChannels == 0 ||
                                    mTxCount * mRxCount == mDescriptor.requiredVirtualChannels;
    // Must be settled before the thread starts, because ThreadLoop reads it once to choose between
    // working and idling.
    mQueueing = failedKey == nullptr && virtualChannelsFit ? 1 : 0;
    mProcessedCount = 0;
    // The last OnStop left the exit flag at 1 and may have left both events signalled. Without
    // these resets the new thread would leave its loop at once, or the first producer held for
    // space would pass without waiting.
    mExitFlag = 0;
    mDataReady = 0;
    mDataEvent.Reset();
    mSpaceEvent.Reset();
    CBaseStringA threadName;
    threadName.Format("%s_Process", this->GetName());
    if (!mProcessThread.StartThread(threadName.GetString(), this, 0, 0, kProcessThreadStack, 0)) {
        // Without a thread nothing would drain the queues nor release a waiting producer.
        DbgOutputA(DBG_LEVEL_ERROR, "%s: process thread not started, filter idle\r\n", this->GetName());
        mQueueing = 0;
    }
    if (failedKey == nullptr) {
        OnCreateAlgorithmState();
        mAlgorithmStateBuilt = 1;
    }
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::OnStop() {
    // Read before StopThread, while the thread still runs and its handle can be queried. 1500 ms
    // of kernel time and 500 ms of user time print as 2.000s.
    if (!mProcessThread.IsThreadExit() && mDescriptor.stopStatisticsLine) {
        uint64_t kernelMs = 0;
        uint64_t userMs = 0;
        GetThreadRunTimeInfoIn_Win32(mProcessThread.GetThreadHandle(), &kernelMs, &userMs);
        DbgOutputA(DBG_LEVEL_INFO, "%s: Processed Count=%lld, time=%.3fs\r\n", this->GetName(),
                   static_cast<long long>(mProcessedCount.load()), static_cast<double>(kernelMs + userMs) / 1e3);
    }
    // The flag goes first, then the event: a thread asleep on the data event wakes and finds the
    // flag set. In the other order it could look too early and sleep again.
    mExitFlag = 1;
    mDataEvent.Set();
    // Called without the processing lock, which the thread may still need in RunFrame to finish
    // its last frame.
    mProcessThread.StopThread();
    // The process thread no longer signals space, so a producer still held in WaitForSpace is
    // released here.
    mSpaceEvent.Set();
    CAutoBaseLock processing(&mProcessingLock);
    {
        CAutoBaseLock guard(&mQueueLock);
        ClearQueues();
    }
    if (mAlgorithmStateBuilt) {
        OnFreeAlgorithmState();
        mAlgorithmStateBuilt = 0;
    }
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::PrepareStop() {
    TBase::PrepareStop();
    mSpaceEvent.Set();
}

// Drops only what is queued. A frame already popped is still processed, and the processed count
// and algorithm state carry on.
template <class TBase>
void CRadarProcessFilterFrame<TBase>::OnResetData() {
    CAutoBaseLock guard(&mQueueLock);
    ClearQueues();
}

// Call with the queue lock held. Goes over the whole capacity, not the used queues, since another
// start may use a different number of them.
template <class TBase>
void CRadarProcessFilterFrame<TBase>::ClearQueues() {
    for (int i = 0; i < mDescriptor.queueCapacity; ++i) mQueues[i].Clear();
}

template <class TBase>
int CRadarProcessFilterFrame<TBase>::HasUnprocessedData() { return mDataReady; }

template <class TBase>
void CRadarProcessFilterFrame<TBase>::GetPerformanceInfo(CBaseStringA* text) {
    if (text == nullptr) return;
    double seconds = 0.0;
    if (!mProcessThread.IsThreadExit()) {
        uint64_t kernelMs = 0;
        uint64_t userMs = 0;
        GetThreadRunTimeInfoIn_Win32(mProcessThread.GetThreadHandle(), &kernelMs, &userMs);
        seconds = static_cast<double>(kernelMs + userMs) / 1e3;
    }
    text->Format("Processed Count=%lld, time=%.3fs", static_cast<long long>(mProcessedCount.load()), seconds);
}

template <class TBase>
int64_t CRadarProcessFilterFrame<TBase>::GetQueuedBytes(int queue) {
    // Checked against the capacity, so a queue that exists but is not used in this setup can be
    // asked for as well.
    if (queue < 0 || queue >= mDescriptor.queueCapacity) return 0;
    CAutoBaseLock guard(&mQueueLock);
    return mQueues[queue].GetTotalBytes();
}

template <class TBase>
uint64_t CRadarProcessFilterFrame<TBase>::GetWorkFrameIndex(int queue) const {
    return queue >= 0 && queue < mDescriptor.queueCapacity ? mWorkFrameIndex[queue] : 0;
}

template <class TBase>
int CRadarProcessFilterFrame<TBase>::ThreadLoop(uint64_t value) {
    if (value != 0) return TBase::ThreadLoop(value);
    CPipelineThreadMark mark;
    // An idle filter keeps its thread, asleep until OnStop, and allocates no work buffers.
    if (!mQueueing) {
        WaitIdleUntilExit();
        return 0;
    }
    const int queues = mUsedQueueCount;
    // The pop size is in bytes and is rounded up to whole 16-bit samples: 1024 bytes give 512,
    // 1025 give 513.
    const size_t samples = static_cast<size_t>(mPopSize + 1) / 2;
    // Allocated once and reused, so the planes handed to ProcessFrame hold their frame only until
    // it returns; the next one overwrites them.
    std::vector<std::vector<int16_t>> work(static_cast<size_t>(queues), std::vector<int16_t>(samples));
    std::vector<int16_t*> planes(static_cast<size_t>(queues));
    for (int q = 0; q < queues; ++q) planes[static_cast<size_t>(q)] = work[static_cast<size_t>(q)].data();
    std::vector<tagDATAFOLLOWBUFFER*> taken(static_cast<size_t>(queues), nullptr);
    while (!mExitFlag) {
        mQueueLock.Lock();
        // Only a producer held by the back-pressure rule waits for space; a signal per frame
        // would cost every frame.
        const bool producerWaits = mSpaceWaiters > 0;
        if (!TakeAlignedFrame()) {
            mDataReady = 0;
            // Raised before the lock is released, so a producer that completes a frame between the
            // unlock and the wait sees it and sets the event.
            mProcessWaiting = true;
            mQueueLock.Unlock();
            // Signalled even without a frame: a held producer waits for one pass of this thread,
            // and its plane may be the very one that is missing.
            if (producerWaits) mSpaceEvent.Set();
            mDataEvent.Wait();
            continue;
        }
        PopFrame(planes.data(), taken.data());
        mQueueLock.Unlock();
        if (producerWaits) mSpaceEvent.Set();
        CopyTakenItems(planes.data(), taken.data());
        RunFrame(planes.data());
    }
    return 0;
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::WaitIdleUntilExit() {
    while (!mExitFlag) mDataEvent.Wait();
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::RunFrame(int16_t* const* planes) {
    // Keeps OnStop from freeing the algorithm state in the middle of a frame.
    CAutoBaseLock processing(&mProcessingLock);
    const int64_t frameNumber = ++mProcessedCount;
    ProcessFrame(frameNumber, planes);
}

// Counts bytes, not items: with a pop of 4096 bytes and planes of 1024, a queue must hold four
// planes.
template <class TBase>
bool CRadarProcessFilterFrame<TBase>::EveryQueueHoldsAPop() const {
    for (int q = 0; q < mUsedQueueCount; ++q)
        if (mQueues[q].GetTotalBytes() < mPopSize) return false;
    return true;
}

// Example with one plane per pop: heads run 7, 8, 10 in one queue and 9, 10 in another. The first
// pass aims at 9 and drops 7 and 8, which uncovers 10; the second aims at 10, drops 9, and the
// heads agree.
template <class TBase>
bool CRadarProcessFilterFrame<TBase>::TakeAlignedFrame() {
    const int queues = mUsedQueueCount;
    if (!EveryQueueHoldsAPop()) return false;
    if (!mDescriptor.alignFrames) return true;
    // One pass is not enough: a queue that dropped up to the newest head can show a still newer
    // one (each queue missing a different frame), so align until the heads agree.
    for (;;) {
        uint64_t newest = 0;
        for (int q = 0; q < queues; ++q) newest = std::max(newest, mQueues[q].GetHead()->frameIndex);
        bool agree = true;
        for (int q = 0; q < queues; ++q) {
            CDataFollowBufferList& queue = mQueues[q];
            while (queue.GetHead()->frameIndex < newest) {
                delete queue.TakeHead();
                // Checked after every drop, before the head is read again, as the queue may now be
                // empty. Frames dropped so far stay dropped when this returns false.
                if (queue.GetTotalBytes() < mPopSize) return false;
            }
            if (queue.GetHead()->frameIndex != newest) agree = false;
        }
        if (agree) return true;
    }
}

// Reads and clears in one step under the lock, so each sleep of the thread is answered by one
// wake-up, however many planes arrive.
template <class TBase>
bool CRadarProcessFilterFrame<TBase>::TakeWaitingProcessThread() {
    const bool waiting = mProcessWaiting;
    mProcessWaiting = false;
    return waiting;
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::PopFrame(int16_t* const* planes, tagDATAFOLLOWBUFFER** taken) {
    for (int q = 0; q < mUsedQueueCount; ++q) {
        CDataFollowBufferList& queue = mQueues[q];
        // Noted before the head leaves the queue. For a pop that spans several items this is the
        // index of the first.
        mWorkFrameIndex[q] = queue.GetHead()->frameIndex;
        // A head that is exactly one pop leaves the queue whole and is copied after the lock is
        // released, so the producer is not held for the copy; partial pops copy here.
        if (queue.GetHead()->GetLength() == static_cast<uint32_t>(mPopSize)) {
            taken[q] = queue.TakeHead();
        } else {
            taken[q] = nullptr;
            queue.PopData(planes[q], mPopSize);
        }
    }
}

// Runs without the queue lock. The taken items belong to the process thread by now and are deleted
// here; a null entry means PopFrame has already filled that plane.
template <class TBase>
void CRadarProcessFilterFrame<TBase>::CopyTakenItems(int16_t* const* planes, tagDATAFOLLOWBUFFER** taken) {
    for (int q = 0; q < mUsedQueueCount; ++q) {
        if (taken[q] == nullptr) continue;
        std::memcpy(planes[q], taken[q]->data->GetBuffer(), static_cast<size_t>(mPopSize));
        delete taken[q];
        taken[q] = nullptr;
    }
}

template <class TBase>
int CRadarProcessFilterFrame<TBase>::QueueIndexOf(const tagDATAFOLLOWBUFFER& item) const {
    if (item.channel < 0 || item.subIndex < 0) return -1;
    if (mDescriptor.queuesByChannels) {
        // The thread reads only the first Tx x Rx x 2 queues; a channel beyond them would sit
        // there unread, and from channel 16 on lie past the array.
        if (item.channel >= mTxCount || item.subIndex >= 2 * mRxCount) return -1;
        // With 4 Rx each channel owns 8 queues, so channel 1 with subIndex 3 goes to queue 11.
        return item.channel * 2 * mRxCount + item.subIndex;
    }
    if (item.channel != 0 || item.subIndex >= mUsedQueueCount) return -1;
    return item.subIndex;
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::ProcessData(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    // Comes before the checks and any wait, so outputs also receive planes this filter does not
    // queue.
    if (mDescriptor.outputDataFirst) this->OutputData(item);
    if (!mQueueing || item->GetLength() != static_cast<uint32_t>(mPlaneSize)) return;
    const int index = QueueIndexOf(*item);
    if (index < 0) return;
    CDataFollowBufferList& queue = mQueues[index];
    mQueueLock.Lock();
    // May release the queue lock while it waits, so the starvation check, the insertion and the
    // wake-up decision all come after it and see the current queues.
    WaitForSpace(queue, *item);
    // Drops at most one item per added plane, which is enough to stop the target queue from
    // growing.
    DropOldestWhenStarved(index);
    queue.AddCopy(*item);
    bool wake = false;
    // A wake-up per plane would cost each frame a thread switch per queue; the thread only has
    // work once every queue holds a pop. Until then the filter holds nothing it could process:
    // the thread, were it woken, would go back to waiting at once, so nothing is unprocessed.
    if (queue.GetTotalBytes() >= mPlaneSize && EveryQueueHoldsAPop()) {
        // Set under the queue lock, where the thread also clears it, so a late clear cannot hide a
        // frame that has just been completed.
        mDataReady = 1;
        wake = TakeWaitingProcessThread();
    }
    mQueueLock.Unlock();
    // Set after the unlock, so the woken thread does not run straight into a lock still held here.
    if (wake) mDataEvent.Set();
}

// The member templates are defined in source files, so a further pipeline base needs its own
// instantiation here and in the back-pressure source.
template class CRadarProcessFilterFrame<CBaseDataFollowPushOutput>;
template class CRadarProcessFilterFrame<IRadarVitalSignFilter>;
