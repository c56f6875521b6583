#pragma once
// Base of every data filter and result decoder: the node right under the source. It decodes
// raw blocks on the source's writer thread, offers each completed frame to the parse-result
// listeners (the drop flag left by the last listener decides) and paces replayed frames.
#include <atomic>
#include <cstdint>

#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/CReplaySpeedController.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/zolt_dataprocess_export.h"

class CRadarDecoderFrame;
class CRadarResultRecordFrame;

class ZOLT_DATAPROCESS_API CRadarDataFilter : public CBaseDataFollowPushOutput {
public:
    CRadarDataFilter();
    ~CRadarDataFilter() override;

    // Pipeline start, then the pacer restarts with the replay frame period (0 takes the
    // record's frameTimeUS; below 100 us counts as 100).
    void Start() override;
    // Also wakes a decoder waiting in the pacer, stopped or not.
    void PrepareStop() override;
    // Also clears the replay frame period.
    void FinishStop() override;

    // Non-zero: the frame is not forwarded. 0 without listeners.
    int NotifyFrameDataParseReady(uint64_t frameIndex);
    // Only while started, with listeners and length > 0.
    void NotifyRawDataParseResult(const unsigned char* data, int length, int frames);

    void Add_RadarDataParseResultListener(IRadarDataParseResultListener* listener, uint64_t user);
    void Del_RadarDataParseResultListener(IRadarDataParseResultListener* listener);
    void DelAll_RadarDataParseResultListener();

    // Microseconds per frame, kept for the next start and handed to the pacer now.
    void SetReplayFrameSpeed(double framePeriodUs);
    double GetReplayFrameSpeed() const { return mReplayFramePeriodUs.load(); }
    void ResetReplaySpeedCtrl();

protected:
    // Offers a completed frame: when no listener drops it, builds its plane items (the counted
    // channels hand theirs over), queues them and waits in the pacer. 0 when the filter is
    // stopped (the parse rounds end there); 1 otherwise, vetoed or not. The frame counter has
    // been advanced by the caller.
    int EmitFrame(uint64_t frameIndex, CRadarDecoderFrame* frame, uint32_t countedRxMask);
    // The same for decoders that keep their planes elsewhere: build(list) appends the frame's
    // items when no listener drops it. Items built there share one time stamp.
    template <typename BuildItems>
    int EmitFrameBuiltBy(uint64_t frameIndex, BuildItems&& build) {
        if (NotifyFrameDataParseReady(frameIndex) != 0) return 1;
        CDataFollowBufferList items;
        {
            const CRadarPlaneItemStamp stamp;
            build(&items);
        }
        return ForwardFrameItems(frameIndex, &items);
    }
    // Queues a frame's items built by the caller (after the veto) and waits in the pacer. 0 when
    // the filter is stopped: the list keeps its items.
    int ForwardFrameItems(uint64_t frameIndex, CDataFollowBufferList* items);
    // Offers one result record the same way: a copy of its bytes is the frame's only item (a
    // record that cannot be copied is dropped, with TraceNoMemory).
    int EmitRecord(uint64_t frameIndex, const unsigned char* record, uint32_t length);
    // "<name>: no memory for <what> of <bytes> bytes, dropped", at most one line a second.
    void TraceNoMemory(const char* what, uint64_t bytes);

    CRadarListenerDispatcher mParseResultListeners;
    CReplaySpeedController mReplaySpeedCtrl;

private:
    // The record scan of the result decoders forwards through EmitRecord.
    friend class CRadarResultRecordFrame;

    std::atomic<double> mReplayFramePeriodUs;
    CRadarDecoderThrottle mNoMemoryThrottle;
};
