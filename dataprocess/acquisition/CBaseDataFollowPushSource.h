#pragma once
// The root of every pipeline. A reader thread "<name>_Read" pulls blocks from the subclass
// (ReadBlock) into a queue; a writer thread "<name>_Write" records them (live), unwraps MCU
// data-wrapper frames when the record asks, hands them to the source-data listeners and pushes
// them into the outputs. Only the source pauses, resumes and resets.
//
// Live reading never waits for the consumers: late blocks are not pushed (with the DSP output
// on) and the queue is capped in bytes, oldest dropped first. Replay reading stays at most 3
// frames ahead of the writer. Stop and Pause reached on a pipeline thread (a listener or
// ReadBlock) are refused: they would wait for their own thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseThread.h"
#include "common/base/IThreadFuncInterface.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/acquisition/CDataFollowOutputList.h"
#include "dataprocess/acquisition/CRadarDataSaver.h"
#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/IBaseDataFollowFilter.h"
#include "dataprocess/acquisition/MCUDataWrapper.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReadBlockPool;
class StreamDropAligner;

class ZOLT_DATAPROCESS_API CBaseDataFollowPushSource : public IThreadFuncInterface,
                                                       public IBaseDataFollowFilter {
public:
    static constexpr int64_t kDefaultQueueLimitBytes = 256LL * 1024 * 1024;

    CBaseDataFollowPushSource();
    // Stops first. A subclass whose ReadBlock or hooks use its own members stops in its own
    // destructor.
    ~CBaseDataFollowPushSource() override;
    CBaseDataFollowPushSource(const CBaseDataFollowPushSource&) = delete;
    CBaseDataFollowPushSource& operator=(const CBaseDataFollowPushSource&) = delete;

    // Value 0 runs the reader, 1 the writer.
    int ThreadLoop(uint64_t value) override;
    virtual void AddSourceDataListener(IRadarSourceDataListener* listener, uint64_t user);
    virtual void DelSourceDataListener(IRadarSourceDataListener* listener);
    virtual void DelAllSourceDataListener();
    virtual void Start();
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    // The writer empties the queue and the wrapper carry at the end of its current round.
    virtual void ResetData();
    virtual void OnStart();
    virtual void OnStop();
    virtual void OnPause();
    virtual void OnResume();
    virtual void OnReadThreadStart() = 0;
    virtual void OnReadThreadEnd() = 0;
    // Fills the block; returns its length (0 or less: nothing read).
    virtual int ReadBlock(CBaseBuffer* block) = 0;
    // Must make a blocked ReadBlock return.
    virtual void OnPrepareStop() = 0;

    void SetName(const char* name) override;
    const char* GetName() override;
    int GetState() override;
    int AddOutput(IBaseDataFollowFilter* child) override;
    int DelOutput(IBaseDataFollowFilter* child) override;
    void DelAllOutput() override;
    void DumpPerformance(const char* indent, int depth) override;
    void GetPerformanceInfo(CBaseStringA* text) override;
    int HasIncompleteData() override;

    CRadarDataSaver* GetDataSaver() { return &mSaver; }
    // Live queue cap in bytes (at least one block is always kept).
    void SetQueueLimitBytes(int64_t bytes) { mQueueLimitBytes = bytes; }
    int64_t GetQueuedBytes();

protected:
    // Once-a-second "Stream Cache OOM" line; last report 0 means none yet.
    void ReportStreamCacheOOM(int count);

private:
    // State changes the parked reader must see go through the park lock.
    void SetStateForReader(int state);
    void ParkReader();
    void ReaderLoop();
    void WriterLoop();
    void WaitBrieflyForBlock(uint64_t queuedSoFar);
    tagDATAFOLLOWBUFFER* NewReadItem();
    // Queues a read item; returns a spare item for the next read, or null.
    tagDATAFOLLOWBUFFER* QueueBlock(tagDATAFOLLOWBUFFER* item);
    void KeepSpareLocked(tagDATAFOLLOWBUFFER** item);
    tagDATAFOLLOWBUFFER* SpareOrDelete(tagDATAFOLLOWBUFFER* item);
    void HandleItem(tagDATAFOLLOWBUFFER* item, int span, int32_t age, bool* stopList);
    // The item is not pushed: its bytes leave the stream.
    void DropFromStream(const tagDATAFOLLOWBUFFER* item);
    int IsLateForDsp(int span, int32_t age);
    int RefuseOnPipelineThread(const char* operation);

    std::atomic<int> mResetFlag;
    CRadarDataSaver mSaver;
    CBaseStringA mName;
    std::atomic<int> mState;
    CBaseEvent mResumeEvent;
    CDataFollowOutputList mOutputs;
    std::atomic<int> mReaderExit;
    CBaseThread mReaderThread;
    CBaseEvent mSpaceEvent;
    // The reader's park: Pause waits under it until the reader is parked.
    std::mutex mParkMutex;
    std::condition_variable mParkChanged;
    bool mReaderParked = false;
    std::atomic<int> mWriterExit;
    CBaseThread mWriterThread;
    CBaseEvent mDataEvent;
    tagMCU_DATA_CARRY mCarry;
    CDataFollowBufferList mQueue;
    std::atomic<bool> mQueueLock{false};
    // Under the queue lock: the writer found the queue empty and waits for the data event; a
    // replay reader waits for the writer to take a block.
    bool mWriterSleeping = true;
    int mSpaceWaiters = 0;
    // Under the queue lock: bytes of the stream the reader dropped since the writer's last take.
    uint64_t mDroppedBytes = 0;
    // Set under the queue lock while the writer hands the item it took to the listeners and
    // children; read by HasIncompleteData.
    std::atomic<bool> mItemInHand{false};
    std::vector<tagDATAFOLLOWBUFFER*> mSpareItems;
    // Writer only.
    std::unique_ptr<StreamDropAligner> mDropAligner;
    std::atomic<uint64_t> mFrameCounter;
    // Blocks queued so far, for the writer's brief watch without the lock; a line of its own, so
    // that the watching does not pull the lock's line away from the reader.
    alignas(64) std::atomic<uint64_t> mQueuedBlocks{0};
    alignas(64) std::atomic<uint32_t> mLastBacklogReport;
    CRadarListenerDispatcher mSourceDataListeners;
    // Serialises Start, Stop, Pause and Resume.
    CBaseLock mControlLock;
    std::atomic<int64_t> mQueueLimitBytes;
    // Memory of read blocks, shared with the blocks still in the tree.
    std::shared_ptr<ReadBlockPool> mReadBlocks;
};
