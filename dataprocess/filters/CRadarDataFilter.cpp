/*
 * Carries decoded frames and records from a data filter to the next stage. A finished frame is
 * first offered to the parse-result listeners; unless vetoed, its items are queued through
 * OutputDataList, and the decoding thread then waits in the replay pacer. Start, PrepareStop and
 * FinishStop wrap the base pipeline calls and keep the pacer in step with them.
 */
#include "dataprocess/filters/CRadarDataFilter.h"

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// Shorter periods would only spin the pacer.
constexpr double kMinReplayFramePeriodUs = 100.0;
}  // namespace

CRadarDataFilter::CRadarDataFilter() : mReplayFramePeriodUs(0.0) {}

CRadarDataFilter::~CRadarDataFilter() = default;

// The pacer is rearmed before the base start, so it is ready before the pipeline runs. The period
// is settled afterwards, and the pacer is reset once more so that pacing begins with the final
// value.
void CRadarDataFilter::Start() {
    mReplaySpeedCtrl.Rearm();
    CBaseDataFollowPushOutput::Start();
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    double period = mReplayFramePeriodUs.load();
    if (period == 0.0) period = gRadarParameter.chipConfigInfo.frameTimeUS;
    // Written as a negated comparison so that NaN is caught as well as small or negative values:
    // 50 becomes 100, and 40000 stays. The result is stored back, so GetReplayFrameSpeed reports
    // the period in use.
    if (!(period >= kMinReplayFramePeriodUs)) period = kMinReplayFramePeriodUs;
    mReplayFramePeriodUs = period;
    mReplaySpeedCtrl.SetReplayFrameSpeed(period);
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
}

void CRadarDataFilter::PrepareStop() {
    CBaseDataFollowPushOutput::PrepareStop();
    // Follows the base call so that a decoder released from its wait finds the stop already under
    // way.
    mReplaySpeedCtrl.Wake();
}

void CRadarDataFilter::FinishStop() {
    CBaseDataFollowPushOutput::FinishStop();
    // With 0 stored, the next Start takes the record's frame time again unless SetReplayFrameSpeed
    // is called in between.
    mReplayFramePeriodUs = 0.0;
}

int CRadarDataFilter::NotifyFrameDataParseReady(uint64_t frameIndex) {
    if (mParseResultListeners.GetCount() == 0) return 0;
    // One flag is shared by the whole round, so a later listener sees and can overwrite what an
    // earlier one left in it.
    int drop = 0;
    mParseResultListeners.Dispatch<IRadarDataParseResultListener>(
        [&](IRadarDataParseResultListener* listener, uint64_t user) {
            listener->OnRadarFrameDataParseReady(frameIndex, &drop, user);
        });
    return drop;
}

void CRadarDataFilter::NotifyRawDataParseResult(const unsigned char* data, int length, int frames) {
    if (GetState() == 0 || length <= 0 || mParseResultListeners.GetCount() == 0) return;
    mParseResultListeners.Dispatch<IRadarDataParseResultListener>(
        [&](IRadarDataParseResultListener* listener, uint64_t user) {
            listener->OnRadarRawDataParseResult(data, length, frames, user);
        });
}

void CRadarDataFilter::Add_RadarDataParseResultListener(IRadarDataParseResultListener* listener,
                                                        uint64_t user) {
    mParseResultListeners.AddListener(listener, user);
}

void CRadarDataFilter::Del_RadarDataParseResultListener(IRadarDataParseResultListener* listener) {
    mParseResultListeners.DelListener(listener);
}

void CRadarDataFilter::DelAll_RadarDataParseResultListener() { mParseResultListeners.DelAllListener(); }

void CRadarDataFilter::SetReplayFrameSpeed(double framePeriodUs) {
    // The value is stored as given; the lower limit of 100 us is applied to it only in Start.
    mReplayFramePeriodUs = framePeriodUs;
    mReplaySpeedCtrl.SetReplayFrameSpeed(framePeriodUs);
}

void CRadarDataFilter::ResetReplaySpeedCtrl() { mReplaySpeedCtrl.ResetReplaySpeedCtrl(); }

int CRadarDataFilter::EmitFrame(uint64_t frameIndex, CRadarDecoderFrame* frame, uint32_t countedRxMask) {
    // A vetoed frame returns before its items are built, so it costs neither the building nor a
    // pacer wait, and 1 lets parsing go on.
    if (NotifyFrameDataParseReady(frameIndex) != 0) return 1;
    CDataFollowBufferList items;
    {
        // The stamp lives only in this block, so it covers the building of the items and is gone
        // before the queueing and the pacer wait.
        const CRadarPlaneItemStamp stamp;
        frame->BuildItems(frameIndex, countedRxMask, &items);
    }
    // A refused list keeps its items; they go with it here.
    return ForwardFrameItems(frameIndex, &items);
}

int CRadarDataFilter::ForwardFrameItems(uint64_t frameIndex, CDataFollowBufferList* items) {
    // A refused list returns at once, without waiting in the pacer for a frame that was not
    // queued.
    if (OutputDataList(frameIndex, items) == 0) return 0;
    mReplaySpeedCtrl.WaitNextFrame();
    return 1;
}

int CRadarDataFilter::EmitRecord(uint64_t frameIndex, const unsigned char* record, uint32_t length) {
    if (NotifyFrameDataParseReady(frameIndex) != 0) return 1;
    CBaseBuffer* block = new CBaseBuffer();
    block->SetBuffer(record, length);
    // A size other than the requested one means the copy was not made. The block has no other
    // owner yet, so it is deleted by hand, and returning 1 loses this record but keeps the parse
    // going.
    if (block->GetAvailSize() != length) {
        delete block;
        TraceNoMemory("a record", length);
        return 1;
    }
    tagDATAFOLLOWBUFFER* item = new tagDATAFOLLOWBUFFER();
    item->timeStamp = MS_GetTime();
    item->frameIndex = frameIndex;
    item->channel = 0;
    item->subIndex = -1;
    // From here the smart pointer owns the block, and the item goes into the list, so neither is
    // deleted by hand below.
    item->data = CSmartPtr<CBaseBuffer>(block);
    CDataFollowBufferList items;
    items.AddItem(item);
    if (OutputDataList(frameIndex, &items) == 0) return 0;
    mReplaySpeedCtrl.WaitNextFrame();
    return 1;
}

void CRadarDataFilter::TraceNoMemory(const char* what, uint64_t bytes) {
    // The throttle is asked first, so a run of failed allocations does not flood the log;
    // suppressed calls leave no trace.
    if (!mNoMemoryThrottle.Allow()) return;
    DbgOutputA(DBG_LEVEL_ERROR, "%s: no memory for %s of %llu bytes, dropped\r\n", GetName(), what,
               static_cast<unsigned long long>(bytes));
}
