#pragma once
// The frame every host process filter shares. The data filter pushes decoded planes on its
// writer thread; ProcessData only sorts them into per-channel queues (holding the producer back
// when a queue runs too far ahead). The filter's own thread "<name>_Process" waits until every
// used queue holds one pop, lines the queue heads up on one frame index, pops one work buffer
// per queue and hands them to ProcessFrame, outside the queue lock.
//
// A filter is one row of the family table (RadarProcessFilterDescriptor.h) plus its hooks:
// derived values, algorithm state and ProcessFrame. A derived filter calls
// StopBeforeDestruction in its own destructor, while its hooks still exist.
//
// The frame is a template over the pipeline base the filter has to be: most filters are plain
// push outputs (CRadarProcessFilter); the vital-sign ones are IRadarVitalSignFilter, so that the
// exported listener functions reach them like the sensor's result decoders.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseThread.h"
#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/processing/RadarProcessFilterDescriptor.h"

template <class TBase>
class CRadarProcessFilterFrame : public TBase {
public:
    explicit CRadarProcessFilterFrame(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor);
    ~CRadarProcessFilterFrame() override;

    // Value 0 is the process thread; any other value is the base's forward thread (a process
    // filter only has one when outputs were added to it).
    int ThreadLoop(uint64_t value) override;
    // 1 from the moment every used queue holds a frame until the thread goes back to waiting;
    // part of a frame is not unprocessed data (it may never be completed).
    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;
    // Also releases a producer waiting for space: its thread is joined before this filter's
    // FinishStop would signal it.
    void PrepareStop() override;
    void GetPerformanceInfo(CBaseStringA* text) override;

    const tagRADAR_PROCESS_FILTER_DESCRIPTOR& GetDescriptor() const { return mDescriptor; }
    int GetTxCount() const { return mTxCount; }
    int GetRxCount() const { return mRxCount; }
    // Queues the process thread reads; their planes come to ProcessFrame in this order.
    int GetUsedQueueCount() const { return mUsedQueueCount; }
    int GetPlaneSize() const { return mPlaneSize; }
    int GetPopSize() const { return mPopSize; }
    int64_t GetProcessedCount() const { return mProcessedCount; }
    // Bytes waiting in one queue (0 for a queue the filter does not have).
    int64_t GetQueuedBytes(int queue);

protected:
    // Before the thread starts, under the processing lock. Returns the key of the first value
    // that cannot work (the filter then stays idle), or null.
    virtual const char* OnComputeDerivedValues() { return nullptr; }
    // After the thread has started, still under the processing lock; only for a working setup.
    virtual void OnCreateAlgorithmState() {}
    // At OnStop, under the processing lock; only after OnCreateAlgorithmState.
    virtual void OnFreeAlgorithmState() {}
    // One frame on the process thread, under the processing lock: one buffer of GetPopSize()
    // bytes per used queue. frameNumber is the processed count (1 for the first after a start),
    // the number listeners receive.
    virtual void ProcessFrame(int64_t frameNumber, int16_t* const* planes) = 0;
    // Frame index of the item the work buffer of a queue was popped from (in ProcessFrame).
    uint64_t GetWorkFrameIndex(int queue) const;
    void StopBeforeDestruction();

    CBaseLock mProcessingLock;

private:
    void ComputeFrameGeometry();
    int QueueIndexOf(const tagDATAFOLLOWBUFFER& item) const;
    // With the queue lock held; may release it once while the producer waits for the item.
    void WaitForSpace(CDataFollowBufferList& queue, const tagDATAFOLLOWBUFFER& item);
    bool TimeoutLineWanted() const;
    // With the queue lock held: a queue that never fills must not let the others grow forever.
    void DropOldestWhenStarved(int target);
    // With the queue lock held: every used queue holds a pop and, where the row aligns, the
    // heads carry one frame index.
    bool TakeAlignedFrame();
    bool EveryQueueHoldsAPop() const;
    // With the queue lock held: whether the process thread sleeps on the data event (it is
    // then woken once).
    bool TakeWaitingProcessThread();
    // With the queue lock held; whole items are only taken out here.
    void PopFrame(int16_t* const* planes, tagDATAFOLLOWBUFFER** taken);
    void CopyTakenItems(int16_t* const* planes, tagDATAFOLLOWBUFFER** taken);
    void RunFrame(int16_t* const* planes);
    void WaitIdleUntilExit();
    void ClearQueues();

    const tagRADAR_PROCESS_FILTER_DESCRIPTOR mDescriptor;
    int mTxCount;
    int mRxCount;
    std::atomic<int64_t> mProcessedCount;
    std::atomic<int> mExitFlag;
    CBaseThread mProcessThread;
    CBaseEvent mDataEvent;
    std::atomic<int> mDataReady;
    CBaseLock mQueueLock;
    std::unique_ptr<CDataFollowBufferList[]> mQueues;
    CBaseEvent mSpaceEvent;
    uint32_t mLastTimeoutLine;

    // Set at OnStart.
    int mUsedQueueCount;
    int mPlaneSize;
    int mPopSize;
    int mQueueing;
    int mAlgorithmStateBuilt;
    // Under the queue lock.
    uint32_t mLastStarvedLine;
    bool mProcessWaiting;
    int mSpaceWaiters;
    // Process thread only.
    std::unique_ptr<uint64_t[]> mWorkFrameIndex;
};

extern template class CRadarProcessFilterFrame<CBaseDataFollowPushOutput>;

class CRadarProcessFilter : public CRadarProcessFilterFrame<CBaseDataFollowPushOutput> {
public:
    explicit CRadarProcessFilter(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor)
        : CRadarProcessFilterFrame(descriptor) {}
};
