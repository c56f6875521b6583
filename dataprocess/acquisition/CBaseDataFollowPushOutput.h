#pragma once
// Base of every node below the source. A parent pushes items into PushData on its own thread;
// the node works on them in ProcessData and hands results on with OutputData/OutputDataList
// into its forward queue, which the forward thread "<name>_Write" drains into the children.
//
// Stopping is two passes over the tree, top down: PrepareStop refuses new data and wakes every
// waiting thread, FinishStop joins the threads and empties the queues. Both are refused on a
// pipeline thread (a callback stopping its own tree would wait for itself).
#include <atomic>
#include <cstdint>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseThread.h"
#include "common/base/IThreadFuncInterface.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/acquisition/CDataFollowOutputList.h"
#include "dataprocess/acquisition/IBaseDataFollowFilter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CBaseDataFollowPushOutput : public IThreadFuncInterface,
                                                       public IBaseDataFollowFilter {
public:
    CBaseDataFollowPushOutput();
    // A started node is stopped first (both passes, children included). Derived nodes with
    // threads or hooks of their own stop in their own destructors.
    ~CBaseDataFollowPushOutput() override;
    CBaseDataFollowPushOutput(const CBaseDataFollowPushOutput&) = delete;
    CBaseDataFollowPushOutput& operator=(const CBaseDataFollowPushOutput&) = delete;

    // The forward thread's body.
    int ThreadLoop(uint64_t value) override;
    virtual void Start();
    virtual void PrepareStop();
    virtual void FinishStop();
    // Runs ProcessData on the caller's thread while started; the caller keeps the item.
    // A non-zero resetFlag skips the item and makes the forward thread drop its queue.
    virtual void PushData(tagDATAFOLLOWBUFFER* item, int resetFlag);
    // Whether the node's private work queue still holds data.
    virtual int HasUnprocessedData();
    virtual void OnStart();
    virtual void OnStop();
    // Nodes drop their private queues here; the framework never calls it.
    virtual void OnResetData();
    virtual void ProcessData(tagDATAFOLLOWBUFFER* item) = 0;

    void SetName(const char* name) override;
    const char* GetName() override;
    int GetState() override;
    int AddOutput(IBaseDataFollowFilter* child) override;
    int DelOutput(IBaseDataFollowFilter* child) override;
    // Takes the tree below apart (children first); refused while started.
    void DelAllOutput() override;
    void DumpPerformance(const char* indent, int depth) override;
    void GetPerformanceInfo(CBaseStringA* text) override;
    int HasIncompleteData() override;

protected:
    // Queues a new item sharing the given item's block, stamped now. Nothing while stopped,
    // without children or for an empty block.
    void OutputData(const tagDATAFOLLOWBUFFER* item);
    // Moves every item of the list (empty blocks are dropped) into the forward queue, keeping
    // their stamps. 0 while stopped; 1 otherwise (the list is left alone without children).
    int OutputDataList(uint64_t frameIndex, CDataFollowBufferList* items);

private:
    // Called with the forward-queue lock held; may release it while a replay waits for room.
    void ApplyBacklogRule();
    void ForwardItem(tagDATAFOLLOWBUFFER* item, int resetFlag);
    // With the queue lock held: whether the forward thread went to sleep on an empty queue
    // (it is then woken once, not once per item).
    bool TakeForwardSleeping();
    int RefuseOnPipelineThread();

    std::atomic<int> mResetFlag;
    CBaseStringA mName;
    std::atomic<int> mState;
    CDataFollowOutputList mOutputs;
    // Serialises Start, PrepareStop and FinishStop of this node.
    CBaseLock mControlLock;
    std::atomic<int> mExitFlag;
    CBaseThread mThread;
    CDataFollowBufferList mQueue;
    CBaseLock mQueueLock;
    std::atomic<int> mBusy;
    CBaseEvent mSpaceEvent;
    CBaseEvent mDataEvent;
    std::atomic<uint32_t> mLastBacklogReport;
    // Under the queue lock: replay producers waiting for space, and the forward thread asleep.
    int mSpaceWaiters;
    bool mForwardSleeping;
    // Set under the queue lock while the forward thread hands the item it took to the children;
    // read by HasIncompleteData.
    std::atomic<bool> mItemInHand{false};
};
