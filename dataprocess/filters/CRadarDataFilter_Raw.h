#pragma once
// Raw ADC records framed by a 16-byte sync word and a chirp index (FPGA boards, the chips' ADC
// interface), rebuilt into chirps x samples planes per Tx row and receive channel. One cache:
// it holds an incomplete record and the bytes after it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/filters/RadarRawRecordLayout.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReadBlockPool;

class ZOLT_DATAPROCESS_API CRadarDataFilter_Raw : public CRadarDataFilter {
public:
    CRadarDataFilter_Raw();
    ~CRadarDataFilter_Raw() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    // Frees the planes and averages of every Tx row.
    void FreeChannelBuffers();

    uint64_t GetFrameCounter() const { return mFrameCounter.load(); }
    uint32_t GetCacheLength() const { return mCache.GetAvailSize(); }
    // Bytes dropped from the front of the cache since the start.
    uint64_t GetConsumedTotal() const { return mConsumedTotal; }
    const tagRADAR_RAW_RECORD_LAYOUT& GetLayout() const { return mLayout; }
    uint32_t GetMinimumSpacing() const { return mMinimumSpacing; }

private:
    // Decodes what the cache holds from its start; returns the bytes that may be dropped.
    uint32_t ParseCache(int* frames);
    // Tracks the chirp sequence and stores the record's samples; 0 when a completed frame was
    // refused by a stopped filter.
    int HandleRecord(const unsigned char* record);
    void StoreSamples(const unsigned char* record, int chirp);
    int EmitRawFrame();
    size_t PlaneIndex(int row, int plane) const { return static_cast<size_t>(row) * mGeometry.planesPerRow + plane; }
    int16_t* Plane(int row, int plane) { return reinterpret_cast<int16_t*>(mPlanes[PlaneIndex(row, plane)]->GetBuffer()); }
    // A block for plane j of Tx row t whose cells no record writes are zero (the others are
    // written before the next frame goes out); null when memory runs out.
    CBaseBuffer* NewPlane(int t, int j) const;

    std::atomic<int> mBusy;
    std::atomic<uint64_t> mFrameCounter;
    bool mCanDecode;
    tagRADAR_DECODER_GEOMETRY mGeometry;
    tagRADAR_RAW_RECORD_LAYOUT mLayout;
    int mStoredSamples;  // sample times that fit a plane row
    int mAverageCount;   // 0: no background averaging
    uint32_t mMinimumSpacing;
    int mLastChirp;
    uint64_t mConsumedTotal;
    uint64_t mPendingSkip;  // bytes of the next blocks the minimum spacing still covers
    int mSubIndexOfPlane[2 * RADAR_DECODER_MAX_RX];
    CBaseBuffer mCache;
    // Every frame rewrites each row some chirp index maps to, so a frame's items take the
    // planes over and fresh ones take their place: no copy per frame.
    std::vector<CBaseBuffer*> mPlanes;  // rows x planes
    std::vector<int16_t> mAverages;     // rows x planes x plane size, when averaging
    std::vector<uint8_t> mRowStored;    // per Tx row and plane row: some chirp index maps to it
    uint8_t mPlaneStored[2 * RADAR_DECODER_MAX_RX];  // per plane of a row: some word goes to it
    std::shared_ptr<ReadBlockPool> mPlanePool;
};
