#pragma once
// Range-Doppler maps of the Quillet chips (chip types 0 to 3): each packet carries a window of
// one receive channel's map as complex values; a frame is out once every enabled channel sent
// its map. In the new format the packets carry a 4-bit frame counter, and the channels must
// agree on it, so a lost map never pairs two frames.
#include <atomic>
#include <cstdint>

#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarDecoderStreams.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"
#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_Quillet_2DFFT : public CRadarDataFilter, private IRadarPacketParser {
public:
    CRadarDataFilter_Quillet_2DFFT();
    ~CRadarDataFilter_Quillet_2DFFT() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    // Frames completed since the start (vetoed ones included).
    uint64_t GetFrameCounter() const { return mFrameCounter.load(); }
    uint32_t GetCacheLength(int stream) { return mStreams.GetCacheLength(stream); }
    // The index field of the last map a receive channel sent in the frame in progress, -1 when
    // none.
    int GetLastIndex(int rx) const { return rx >= 0 && rx < RADAR_DECODER_MAX_RX ? mLastIndex[rx] : -1; }

private:
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    int HandlePacket(int streamIndex, const unsigned char* packet);
    int ColumnOfChannelCode(int code) const;
    void ResetLastIndexes();

    std::atomic<int> mBusy;
    CRadarDecoderThrottle mThrottle;
    std::atomic<uint64_t> mFrameCounter;
    CRadarDecoderStreams mStreams;
    CRadarRangeDopplerPlanes mPlanes;
    tagRADAR_DECODER_GEOMETRY mGeometry;
    bool mCanDecode;
    int mNewFormat;
    int mChipType;
    int mWindowRows;
    int mWindowColumns;
    int mStartRow;
    int mStartColumn;
    uint32_t mWindowValues;
    uint32_t mPacketBytes;
    int mRxRemap[RADAR_DECODER_MAX_RX];
    int mLastIndex[RADAR_DECODER_MAX_RX];
};
