// How a process filter keeps its queues bounded: the producer waits while a queue runs too far
// ahead of the process thread, and a queue that never fills cannot make the others grow.
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/processing/CRadarProcessFilter.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"

namespace {
constexpr uint32_t kBackPressureAgeMs = 500;
constexpr uint32_t kLineIntervalMs = 1000;
// A queue fed every frame never gets this far ahead of a starved one: alignment drops its
// older heads as soon as the starved queue delivers.
constexpr uint64_t kStarvedSpanFrames = 64;

// 0 stands for "never written", so the first line after a start comes at once.
bool LineDue(uint32_t now, uint32_t last) { return last == 0 || static_cast<uint32_t>(now - last) > kLineIntervalMs; }

int FrameSpan(CDataFollowBufferList& queue) {
    const tagDATAFOLLOWBUFFER* first = queue.GetHead();
    const tagDATAFOLLOWBUFFER* last = queue.GetTail();
    if (first == nullptr || last == nullptr) return 0;
    return static_cast<int>(static_cast<uint32_t>(last->frameIndex - first->frameIndex));
}
}  // namespace

template <class TBase>
bool CRadarProcessFilterFrame<TBase>::TimeoutLineWanted() const {
    switch (mDescriptor.timeoutLine) {
        case eRADAR_TIMEOUT_LINE_ALWAYS:
            return true;
        case eRADAR_TIMEOUT_LINE_LIVE_ONLY:
            return gRadarParameter.fileReplayMode == 0;
        case eRADAR_TIMEOUT_LINE_NEVER:
            return false;
    }
    return false;
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::WaitForSpace(CDataFollowBufferList& queue, const tagDATAFOLLOWBUFFER& item) {
    // A frame index going backwards (a reset upstream) is no backlog: neither the item that
    // goes back nor the ones after it, while the queue still holds the older frames.
    const tagDATAFOLLOWBUFFER* last = queue.GetTail();
    if (last != nullptr && item.frameIndex < last->frameIndex) return;
    if (!queue.SpansBeyond(kBackPressureAgeMs)) return;
    if (TimeoutLineWanted()) {
        const uint32_t now = MS_GetTime();
        if (LineDue(now, mLastTimeoutLine)) {
            DbgOutputA(DBG_LEVEL_INFO, "%s: Process timeout, buffer count = %d\r\n", this->GetName(), FrameSpan(queue));
            mLastTimeoutLine = now;
        }
    }
    // One wait per item, until the process thread next leaves the queue lock. A thread asleep
    // on an incomplete frame is woken to do so (it looks, finds nothing, signals).
    ++mSpaceWaiters;
    const bool wake = TakeWaitingProcessThread();
    mQueueLock.Unlock();
    if (wake) mDataEvent.Set();
    mSpaceEvent.Wait();
    mQueueLock.Lock();
    // Pass the signal on to another producer held at the same time.
    if (--mSpaceWaiters > 0) mSpaceEvent.Set();
}

template <class TBase>
void CRadarProcessFilterFrame<TBase>::DropOldestWhenStarved(int target) {
    int starved = -1;
    for (int q = 0; q < mUsedQueueCount; ++q) {
        if (q != target && mQueues[q].GetCount() == 0) {
            starved = q;
            break;
        }
    }
    if (starved < 0) return;
    CDataFollowBufferList& queue = mQueues[target];
    const tagDATAFOLLOWBUFFER* first = queue.GetHead();
    const tagDATAFOLLOWBUFFER* last = queue.GetTail();
    if (first == nullptr || last->frameIndex < first->frameIndex ||
        last->frameIndex - first->frameIndex <= kStarvedSpanFrames)
        return;
    const unsigned long long dropped = first->frameIndex;
    delete queue.TakeHead();
    const uint32_t now = MS_GetTime();
    if (LineDue(now, mLastStarvedLine)) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: Queue[%d] receives no planes, frame %llu dropped from Queue[%d]\r\n",
                   this->GetName(), starved, dropped, target);
        mLastStarvedLine = now;
    }
}

// The frame's other members are instantiated with the class in CRadarProcessFilter.cpp.
#define ZOLT_INSTANTIATE_BACK_PRESSURE(Base)                                                          \
    template bool CRadarProcessFilterFrame<Base>::TimeoutLineWanted() const;                          \
    template void CRadarProcessFilterFrame<Base>::WaitForSpace(CDataFollowBufferList&,                \
                                                               const tagDATAFOLLOWBUFFER&);          \
    template void CRadarProcessFilterFrame<Base>::DropOldestWhenStarved(int);
ZOLT_INSTANTIATE_BACK_PRESSURE(CBaseDataFollowPushOutput)
ZOLT_INSTANTIATE_BACK_PRESSURE(IRadarVitalSignFilter)
