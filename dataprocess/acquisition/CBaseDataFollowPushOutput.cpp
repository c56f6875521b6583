/*
 * Decouples a node's producer from its children with a locked list and a thread that takes one
 * item at a time, passes it to the running children and deletes it. mDataEvent wakes that thread
 * after it found the list empty; mSpaceEvent wakes replay producers held back by the backlog rule.
 * mState gates new data, while mExitFlag ends the loop and the waits. A run goes through Start,
 * PrepareStop and FinishStop in that order, and each of them also walks the children.
 */
#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/pipeline_thread_mark_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr uint32_t kBacklogAgeMs = 500;
constexpr uint32_t kReportIntervalMs = 1000;
constexpr int kForwardThreadStack = 0x400000;
}  // namespace

CBaseDataFollowPushOutput::CBaseDataFollowPushOutput()
    : mResetFlag(0),
      mState(0),
      mExitFlag(0),
      mBusy(0),
      mSpaceEvent(nullptr, 0),
      mDataEvent(nullptr, 0),
      mLastBacklogReport(0),
      mSpaceWaiters(0),
      mForwardSleeping(false) {}

// Derived parts are already gone here, so the virtual calls below reach this class's versions and
// its empty OnStop, not an override.
CBaseDataFollowPushOutput::~CBaseDataFollowPushOutput() {
    // Joining a forward thread parked on the data event with the exit flag clear would hang.
    if (mState != 0) PrepareStop();
    if (!mThread.IsThreadExit()) FinishStop();
}

int CBaseDataFollowPushOutput::RefuseOnPipelineThread() {
    if (!IsPipelineThread()) return 0;
    DbgOutputA(DBG_LEVEL_WARNING, "<%s> Stop refused on a pipeline thread!\r\n", mName.GetString());
    return 1;
}

void CBaseDataFollowPushOutput::Start() {
    CAutoBaseLock control(&mControlLock);
    if (mState != 0) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> Already Start!\r\n", mName.GetString());
        return;
    }
    DbgOutputA(DBG_LEVEL_INFO, "Filter<%s> Start +++\r\n", mName.GetString());
    // mState is still 0 during this hook, so anything it passes to OutputData is discarded.
    OnStart();
    DbgOutputA(DBG_LEVEL_INFO, "Filter<%s> OnStart Over\r\n", mName.GetString());
    mExitFlag = 0;
    mResetFlag = 0;
    // A leftover signal lets no producer through early: ApplyBacklogRule checks the queue again
    // after each wake.
    mSpaceEvent.Set();
    mDataEvent.Reset();
    {
        CAutoBaseLock guard(&mQueueLock);
        mForwardSleeping = false;
        mItemInHand = false;
    }
    // Zero stands for no report yet, so the first backlog of a run is logged at once.
    mLastBacklogReport = 0;
    // Set before the thread runs, because ForwardItem breaks off at state 0 and the item would be
    // deleted undelivered.
    mState = 1;
    mOutputs.CollectChildren();
    if (mOutputs.GetCount() > 0) {
        CBaseStringA threadName;
        threadName.Format("%s_Write", mName.GetString());
        mThread.StartThread(threadName.GetString(), this, 1, 0, kForwardThreadStack, 0);
    }
    mOutputs.StartChildren();
    DbgOutputA(DBG_LEVEL_INFO, "Filter<%s> Start ---\r\n", mName.GetString());
}

void CBaseDataFollowPushOutput::PrepareStop() {
    if (RefuseOnPipelineThread()) return;
    CAutoBaseLock control(&mControlLock);
    if (mState == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> Has Stopped!\r\n", mName.GetString());
        return;
    }
    DbgOutputA(DBG_LEVEL_INFO, "<%s> PrepareStop +++ !\r\n", mName.GetString());
    // The flags change before the events are set; a thread woken first could still read mExitFlag
    // as 0 and wait again.
    mExitFlag = 1;
    mState = 0;
    mSpaceEvent.Set();
    mDataEvent.Set();
    // This node's thread may be parked inside a child's PushData, waiting for space in that
    // child's queue. Only the child's own PrepareStop releases it, so this pass has to precede the
    // join in FinishStop.
    mOutputs.PrepareStopChildren();
    DbgOutputA(DBG_LEVEL_INFO, "<%s> PrepareStop --- !\r\n", mName.GetString());
}

void CBaseDataFollowPushOutput::FinishStop() {
    // Checked before taking mControlLock: a pipeline thread blocked on that lock could be the one
    // its holder is joining.
    if (RefuseOnPipelineThread()) return;
    CAutoBaseLock control(&mControlLock);
    DbgOutputA(DBG_LEVEL_INFO, "<%s> FinishStop +++ !\r\n", mName.GetString());
    // Joined first, since the loop may still be using the children and an item; only then are the
    // children finished and the queue emptied.
    mThread.StopThread();
    mOutputs.FinishStopChildren();
    OnStop();
    {
        CAutoBaseLock guard(&mQueueLock);
        mQueue.Clear();
        mItemInHand = false;
    }
    DbgOutputA(DBG_LEVEL_INFO, "<%s> FinishStop --- !\r\n", mName.GetString());
}

void CBaseDataFollowPushOutput::PushData(tagDATAFOLLOWBUFFER* item, int resetFlag) {
    if (mState != 1) return;
    // Lets HasIncompleteData see an item that is inside ProcessData and in no queue.
    mBusy = 1;
    // Only recorded here; ThreadLoop acts on it with the next item it takes.
    mResetFlag = resetFlag;
    if (resetFlag == 0 && item != nullptr) ProcessData(item);
    mBusy = 0;
}

int CBaseDataFollowPushOutput::HasUnprocessedData() { return 0; }

void CBaseDataFollowPushOutput::OnStart() {}

void CBaseDataFollowPushOutput::OnStop() {}

void CBaseDataFollowPushOutput::OnResetData() {}

void CBaseDataFollowPushOutput::SetName(const char* name) { mName.Set(name); }

const char* CBaseDataFollowPushOutput::GetName() { return mName.GetString(); }

int CBaseDataFollowPushOutput::GetState() { return mState; }

int CBaseDataFollowPushOutput::AddOutput(IBaseDataFollowFilter* child) {
    return mOutputs.Add(child, mName.GetString(), mState != 0);
}

int CBaseDataFollowPushOutput::DelOutput(IBaseDataFollowFilter* child) {
    return mOutputs.Del(child, mName.GetString(), mState != 0);
}

void CBaseDataFollowPushOutput::DelAllOutput() { mOutputs.DelAll(mName.GetString(), mState != 0); }

void CBaseDataFollowPushOutput::DumpPerformance(const char* indent, int depth) {
    CBaseStringA prefix;
    prefix.Format("%s|", indent != nullptr ? indent : "");
    // Depth 1 gives "|---" after the indent; depth 3 gives a bar, seven spaces, a bar and three
    // dashes. Children get the original indent with a larger depth, not this prefix.
    for (int i = 1; i <= depth - 1; ++i) prefix.Append(i == depth - 1 ? "   |" : "    ");
    prefix.Append("---");
    uint64_t kernelMs = 0;
    uint64_t userMs = 0;
    if (!mThread.IsThreadExit()) GetThreadRunTimeInfoIn_Win32(mThread.GetThreadHandle(), &kernelMs, &userMs);
    CBaseStringA text;
    GetPerformanceInfo(&text);
    DbgOutputA(DBG_LEVEL_INFO, "%s%s transfer used %.3fs, %s\r\n", prefix.GetString(), mName.GetString(),
               static_cast<double>(kernelMs + userMs) / 1000.0, text.GetString());
    mOutputs.DumpChildren(indent, depth + 1);
}

void CBaseDataFollowPushOutput::GetPerformanceInfo(CBaseStringA* text) {
    if (text != nullptr) text->Free();
}

int CBaseDataFollowPushOutput::HasIncompleteData() {
    // Checked in the direction data moves: results queued by ProcessData are in mQueue before
    // mBusy falls, and mItemInHand stays set until the children's PushData has returned. In
    // reverse order, an item moving on between two checks could be missed.
    if (mBusy) return 1;
    {
        CAutoBaseLock guard(&mQueueLock);
        // An item the forward thread took is out of the queue but not yet with the children.
        if (mQueue.GetCount() > 0 || mItemInHand) return 1;
    }
    return mOutputs.ChildrenIncomplete();
}

void CBaseDataFollowPushOutput::ApplyBacklogRule() {
    if (!mQueue.SpansBeyond(kBacklogAgeMs)) return;
    if (gRadarParameter.fileReplayMode != 0) {
        // Replay loses nothing: the producer waits until the queue is back within the rule (or
        // the stop). A wake is one take, and one take rarely ends the rule when a frame is many
        // items: a producer let through per take would add a frame per item taken. Counted under
        // the queue lock, so the forward thread's next take sees the waiter.
        while (mExitFlag == 0 && mQueue.SpansBeyond(kBacklogAgeMs)) {
            ++mSpaceWaiters;
            // The forward thread needs this lock to take items, so waiting with it held would
            // never end. It is retaken afterwards because the condition reads the queue and the
            // caller's guard still expects to own it.
            mQueueLock.Unlock();
            mSpaceEvent.Wait();
            mQueueLock.Lock();
            --mSpaceWaiters;
        }
        return;
    }
    const uint32_t now = MS_GetTime();
    const uint32_t last = mLastBacklogReport;
    // Unsigned subtraction survives the counter's wrap: last 0xFFFFFF00 and now 0x300 give 1024,
    // which is over 1000, so it reports.
    if (last == 0 || static_cast<uint32_t>(now - last) > kReportIntervalMs) {
        DbgOutputA(DBG_LEVEL_INFO, "%s:Stream Cache OOM, Buffer Count = %d\r\n", mName.GetString(),
                   mQueue.GetCount());
        mLastBacklogReport = now;
    }
    // Live data loses the whole backlog, not just its oldest items; the caller then queues its new
    // data behind nothing.
    mQueue.Clear();
}

void CBaseDataFollowPushOutput::OutputData(const tagDATAFOLLOWBUFFER* item) {
    if (mState == 0 || mOutputs.GetCount() == 0 || item == nullptr || item->GetLength() == 0) return;
    bool wake;
    {
        CAutoBaseLock guard(&mQueueLock);
        ApplyBacklogRule();
        auto* copy = new tagDATAFOLLOWBUFFER(*item);
        // Stamped after the backlog rule, so time a replay producer spent waiting there does not
        // age the item.
        copy->timeStamp = MS_GetTime();
        mQueue.AddItem(copy);
        wake = TakeForwardSleeping();
    }
    // Signalled after the lock is released, so the woken thread does not run straight into it.
    if (wake) mDataEvent.Set();
}

int CBaseDataFollowPushOutput::OutputDataList(uint64_t frameIndex, CDataFollowBufferList* items) {
    if (frameIndex == 1) DbgOutputA(DBG_LEVEL_INFO, "Receive First Frame\r\n");
    if (mState == 0) return 0;
    if (items == nullptr || items->GetCount() == 0 || mOutputs.GetCount() == 0) return 1;
    bool wake;
    {
        CAutoBaseLock guard(&mQueueLock);
        // Applied once per call, so a list goes in whole however many items it holds.
        ApplyBacklogRule();
        while (tagDATAFOLLOWBUFFER* item = items->TakeHead()) {
            if (item->GetLength() > 0)
                mQueue.AddItem(item);
            else
                delete item;
        }
        wake = TakeForwardSleeping();
    }
    if (wake) mDataEvent.Set();
    return 1;
}

// Reading also clears the flag: of three items queued while the thread sleeps, the first returns
// true and the next two false.
bool CBaseDataFollowPushOutput::TakeForwardSleeping() {
    const bool sleeping = mForwardSleeping;
    mForwardSleeping = false;
    return sleeping;
}

void CBaseDataFollowPushOutput::ForwardItem(tagDATAFOLLOWBUFFER* item, int resetFlag) {
    for (CBaseDataFollowPushOutput* child : mOutputs.Running()) {
        // Checked per child, so a stop takes effect between two children and the remaining ones
        // miss this item.
        if (mExitFlag || mState == 0) break;
        child->PushData(item, resetFlag);
    }
}

int CBaseDataFollowPushOutput::ThreadLoop(uint64_t /*value*/) {
    CPipelineThreadMark mark;
    while (!mExitFlag) {
        tagDATAFOLLOWBUFFER* item;
        bool waiters;
        {
            CAutoBaseLock guard(&mQueueLock);
            item = mQueue.TakeHead();
            // Coming back for the next item means the last one reached the children.
            mItemInHand = item != nullptr;
            // Set under the same lock as the failed take: a producer adds its item either before
            // the take, which then finds it, or after, when it sees the flag and signals.
            if (item == nullptr) mForwardSleeping = true;
            waiters = mSpaceWaiters > 0;
        }
        // Only a replay producer waits for space; an event per item would cost every item.
        if (waiters) mSpaceEvent.Set();
        if (item == nullptr) {
            mDataEvent.Wait();
            continue;
        }
        // Read once, so that clearing the queue and what the children receive agree. The children
        // skip the item but record the flag, which carries the reset down one level.
        const int resetFlag = mResetFlag;
        if (resetFlag != 0) {
            CAutoBaseLock guard(&mQueueLock);
            mQueue.Clear();
            mResetFlag = 0;
        }
        ForwardItem(item, resetFlag);
        // The children only borrowed the item; one that passes it on through OutputData queues its
        // own copy.
        delete item;
    }
    return 0;
}
