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
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReadBlockPool;

class ZOLT_DATAPROCESS_API CRadarDataFilter_Raw : public CRadarDataFilter {
public:
    CRadarDataFilter_Raw();
    ~CRadarDataFilter_Raw() override;
    // Bytes OnStart sets up for this record (planes, tables, reserves); 0 when it would decode
    // nothing.
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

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
    // Decodes the records whose sync begins in [p, startLimit) of base[0, end). Returns where
    // decoding stopped; *done is false when it only reached startLimit (the bytes after it
    // continue in the next span).
    uint64_t ParseRecords(const unsigned char* base, uint64_t p, uint64_t end, uint64_t startLimit, int* frames,
                          bool* done);
    // Decodes a block longer than a record where it lies; the cache keeps only what is left.
    void ParseInPlace(const unsigned char* block, uint32_t length);
    // The part of the pending skip that falls into the next end bytes.
    uint64_t TakePendingSkip(uint64_t end);
    // Drops consumed bytes from the front of the cache and counts them.
    void DropFromCache(uint32_t consumed);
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
