#pragma once
// The header-less self-test ADC stream of the Vorn chips: the stream is cut into frames of a
// fixed number of samples per receive channel. One cache, no resynchronisation: the stream is
// trusted to carry whole frames.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_Bist : public CRadarDataFilter {
public:
    CRadarDataFilter_Bist();
    ~CRadarDataFilter_Bist() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    uint64_t GetFrameCounter() const { return mFrameCounter.load(); }
    uint32_t GetCacheLength() const { return mCache.GetAvailSize(); }

private:
    // 0 when the filter was found stopped.
    int EmitBistFrame(const unsigned char* frame);
    // A plane item of the frame's size on channel 0, zeroed or left to be filled.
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
};
