#pragma once
// The header-less self-test ADC stream of the Vorn chips: the stream is cut into frames of a
// fixed number of samples per receive channel. One cache, no resynchronisation: the stream is
// trusted to carry whole frames.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReadBlockPool;

class ZOLT_DATAPROCESS_API CRadarDataFilter_Bist : public CRadarDataFilter {
public:
    CRadarDataFilter_Bist();
    ~CRadarDataFilter_Bist() override;
    // Bytes OnStart sets up for this record (planes, tables, reserves); 0 when it would decode
    // nothing.
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    uint64_t GetFrameCounter() const { return mFrameCounter.load(); }
    // The bytes waiting for the next block (cached or held in the last block).
    uint32_t GetCacheLength() const { return mHeldLength > 0 ? mHeldLength : mCache.GetAvailSize(); }

private:
    // The bytes waiting from earlier blocks, then the block in hand.
    struct tagBIST_SPANS {
        const unsigned char* first = nullptr;
        uint64_t firstLength = 0;
        const unsigned char* second = nullptr;
    };
    // The frame at position of the spans; 0 when the filter was found stopped.
    int EmitBistFrame(const tagBIST_SPANS& spans, uint64_t position);
    // E samples from position into rows (I, and Q or null).
    void DecodeSamples(const tagBIST_SPANS& spans, uint64_t position, int16_t* const* rows) const;
    void TakeHeldIntoCache();
    void DropHeld();
    // A plane item of the frame's size on channel 0, zeroed or left to be filled; null when its
    // memory cannot be had.
    tagDATAFOLLOWBUFFER* NewPlaneItem(uint64_t frameIndex, int subIndex, bool zeroed) const;

    std::atomic<int> mBusy;
    std::atomic<uint64_t> mFrameCounter;
    bool mCanDecode;
    int mRxCount;        // R: channels the frame's samples are counted over
    int mRxPerChip;
    int mRxEnabledBits;  // RxChannelBit[0]
    uint32_t mPlaneValues;  // E
    uint32_t mSampleBytes;  // 2 real, 4 complex
    CBaseBuffer mCache;
    // The unparsed end of the last block, kept without a copy (mHeldLength 0: none).
    CSmartPtr<CBaseBuffer> mHeld;
    uint32_t mHeldOffset;
    uint32_t mHeldLength;
    std::shared_ptr<ReadBlockPool> mPlanePool;
};
