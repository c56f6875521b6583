#pragma once
// Range-Doppler maps of the VornV chip (chip type 6): each packet carries a window of one
// receive channel's map; a frame is out once every counted channel sent its map. The packets
// carry no frame counter, so a channel that loses a map pairs its last one with the others'.
#include <atomic>
#include <cstdint>

#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarDecoderStreams.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"
#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"
#include "dataprocess/filters/RadarVornVChannels.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_VornV_2DFFT : public CRadarDataFilter, private IRadarPacketParser {
public:
    CRadarDataFilter_VornV_2DFFT();
    ~CRadarDataFilter_VornV_2DFFT() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    uint64_t GetFrameCounter() const { return mFrameCounter.load(); }
    uint32_t GetCacheLength(int stream) { return mStreams.GetCacheLength(stream); }
    int GetLastIndex(int rx) const { return rx >= 0 && rx < 4 ? mLastIndex[rx] : -1; }

private:
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    int HandlePacket(const unsigned char* packet);
    void ResetLastIndexes();

    std::atomic<int> mBusy;
    CRadarDecoderThrottle mThrottle;
    std::atomic<uint64_t> mFrameCounter;
    CRadarDecoderStreams mStreams;
    CRadarRangeDopplerPlanes mPlanes;
    tagRADAR_VORNV_CHANNELS mChannels;
    bool mCanDecode;
    int mWindowRows;
    int mWindowColumns;
    int mStartRow;
    int mStartColumn;
    uint32_t mWindowValues;
    uint32_t mPacketBytes;
    int mRxRemap[4];
    int mLastIndex[4];
};
