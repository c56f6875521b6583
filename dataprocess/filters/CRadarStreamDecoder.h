#pragma once
// Base of the decoders that rebuild frames from sensor packets on up to four streams: the
// steps every such decoder takes the same way. A start drops what the last run held and reads
// the set-up; a block goes through the stream caches and the packet parser; a data reset
// empties the caches and forgets the frame in progress; a completed frame is counted and
// offered to the listeners before its planes go on. Not exported: every decoder keeps its own
// entry points in the export table.
#include <atomic>
#include <cstdint>

#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarDecoderStreams.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"

class CRadarDecoderFrame;
class CRadarRangeDopplerPlanes;

class CRadarStreamDecoder : public CRadarDataFilter, protected IRadarPacketParser {
public:
    ~CRadarStreamDecoder() override;

    int HasUnprocessedData() override;
    // Frees the planes and caches, forgets the frame in progress and the frame count, then
    // StartDecoding; a set-up it refuses decodes nothing until the next start.
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    // Frames completed since the start (vetoed ones included).
    uint64_t GetFrameCounter() const { return mFrameCounter.load(); }
    // Bytes held by one stream cache (0..3) after the last block.
    uint32_t GetCacheLength(int stream) { return mStreams.GetCacheLength(stream); }

protected:
    CRadarStreamDecoder();

    // A derived destructor calls this first: the stop runs OnStop, which needs the derived
    // part whole.
    void StopForDestruction();

    // Reads the set-up from the parameter record, allocates the planes and initialises the
    // streams (a single empty one is set already); false when nothing can be decoded.
    virtual bool StartDecoding() = 0;
    virtual void FreeBuffers() = 0;
    // Forgets the frame in progress: at a start and at a data reset.
    virtual void ForgetFrame() = 0;

    // The background average count of the planes (0: off), as the record says; a count below 1
    // would divide by zero, so it averages nothing instead.
    static int BackgroundAverageCount();

    // Counts a completed frame and offers it; the planes of the channels in countedRxMask
    // are handed on. The parser's result: 1, or -1 when the filter was found stopped.
    int EmitCompletedFrame(CRadarDecoderFrame* frame, uint32_t countedRxMask);
    // The same for range-Doppler planes: rows x planes items, the channels in
    // rewrittenRxMask handing theirs on.
    int EmitCompletedPlanes(CRadarRangeDopplerPlanes* planes, int rows, uint32_t rewrittenRxMask);

    CRadarDecoderThrottle mThrottle;
    CRadarDecoderStreams mStreams;

private:
    std::atomic<int> mBusy;
    std::atomic<uint64_t> mFrameCounter;
    bool mCanDecode;
};
