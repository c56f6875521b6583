/*
 * Runs the common life cycle of the stream decoders: OnStart clears old state and asks the derived
 * class for its set-up, ProcessData feeds blocks to the streams, and the Emit methods number
 * finished frames and send them on. mCanDecode joins these steps, as blocks are parsed only after
 * StartDecoding succeeded.
 */
#include "dataprocess/filters/CRadarStreamDecoder.h"

#include <algorithm>

#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"
#include "dataprocess/parameter/RadarParameter.h"

CRadarStreamDecoder::CRadarStreamDecoder() : mBusy(0), mFrameCounter(0), mCanDecode(false) {}

CRadarStreamDecoder::~CRadarStreamDecoder() { mStreams.Free(); }

void CRadarStreamDecoder::StopForDestruction() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
}

int CRadarStreamDecoder::HasUnprocessedData() { return mBusy.load(); }

void CRadarStreamDecoder::OnStart() {
    FreeBuffers();
    mStreams.Free();
    ForgetFrame();
    mFrameCounter = 0;
    mThrottle.Clear();
    mCanDecode = false;
    // Gives the streams a valid empty state even if StartDecoding refuses the set-up.
    mStreams.Init(1, 1, 0, GetName());
    mCanDecode = StartDecoding();
}

void CRadarStreamDecoder::OnStop() {
    FreeBuffers();
    mStreams.Free();
    mCanDecode = false;
}

// The buffers, mCanDecode and the frame counter are kept, so frame numbers continue after a reset.
void CRadarStreamDecoder::OnResetData() {
    mThrottle.Clear();
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mStreams.Reset();
    ForgetFrame();
}

void CRadarStreamDecoder::ProcessData(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    mBusy = 1;
    // Without a valid set-up the block is not parsed, yet the listeners are still told of it with
    // 0 frames.
    const int frames = mCanDecode ? mStreams.ParseBlock(item, this) : 0;
    const unsigned char* bytes = item->data.GetPtr() != nullptr ? item->data->GetBuffer() : nullptr;
    NotifyRawDataParseResult(bytes, static_cast<int>(item->GetLength()), frames);
    mBusy = 0;
    if (mCanDecode) mStreams.TrimCaches();
}

int CRadarStreamDecoder::BackgroundAverageCount() {
    const tagRADAR_BGREMOVE_INFO& bg = gRadarParameter.bgRemoveInfo;
    // An enabled count of 0 becomes 1, because 0 means off to the planes.
    return bg.BGChirpAccAvgEnable != 0 ? std::max(bg.BGAccAvgCount, 1) : 0;
}

int CRadarStreamDecoder::EmitCompletedFrame(CRadarDecoderFrame* frame, uint32_t countedRxMask) {
    const uint64_t frameIndex = ++mFrameCounter;
    return EmitFrame(frameIndex, frame, countedRxMask) != 0 ? 1 : -1;
}

int CRadarStreamDecoder::EmitCompletedPlanes(CRadarRangeDopplerPlanes* planes, int rows, uint32_t rewrittenRxMask) {
    const uint64_t frameIndex = ++mFrameCounter;
    // The lambda captures by reference, so it must run before this method returns.
    const int emitted = EmitFrameBuiltBy(frameIndex, [&](CDataFollowBufferList* list) {
        planes->BuildItems(frameIndex, rows, rewrittenRxMask, list);
    });
    return emitted != 0 ? 1 : -1;
}
