#pragma once
// The on-chip DSP records of the Vorn chips (chip types 5 and 6): one chirp of ADC samples, a
// list of range-FFT cells of one chirp, or a list of range-Doppler cells, each record running
// from one sync word to the next. Other data kinds pass through to the children untouched.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/CRadarDecoderStreams.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReadBlockPool;

class ZOLT_DATAPROCESS_API CRadarDataFilter_Vorn : public CRadarDataFilter, private IRadarPacketParser {
public:
    enum eVORN_MODE { VORN_MODE_PASS = -1, VORN_MODE_RAW = 0, VORN_MODE_FFT = 1, VORN_MODE_MAP = 2 };

    CRadarDataFilter_Vorn();
    ~CRadarDataFilter_Vorn() override;
    // Bytes OnStart sets up for this record (planes, tables, reserves); 0 when it would decode
    // nothing.
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    int GetMode() const { return mMode; }
    uint64_t GetFrameCounter() const { return mFrameCounter.load(); }
    uint32_t GetCacheLength(int stream) { return mStreams.GetCacheLength(stream); }

private:
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    // A record in the parsed bytes: from the sync at start, bytes long. A guessed length (the
    // usual one, with a sync found there) is proven by the store or replaced by the searched one.
    struct RecordSpan {
        const unsigned char* data;
        uint32_t start;
        uint32_t limit;  // syncs are searched below it
        uint32_t bytes;
        bool guessed;
        bool proven;
    };
    // The record from one sync to the next; 1 when it completed a frame, -1 when the frame was
    // refused by a stopped filter.
    int HandleRecord(RecordSpan* span);
    void FindRecordEnd(RecordSpan* span);
    // Frame and chirp check of raw and FFT records; false when the record is dropped.
    bool CheckFrameAndChirp(int t, int chirp, int frameByte);
    // With endGuessed, false when the payload could not be proven free of syncs (or, for cells,
    // not stored whole in order): nothing traced or averaged, the rows are stored again.
    bool StoreRawSamples(int t, int slot, const unsigned char* payload, int64_t payloadBytes, bool endGuessed);
    bool StoreFftCells(int t, int slot, const unsigned char* payload, int64_t payloadBytes, bool endGuessed);
    void StoreMapCells(int t, const unsigned char* payload, int64_t payloadBytes);
    template <bool kAveraging>
    void StoreCell(const tagRADAR_PLANE_ROW* rows, int channels, size_t at, const unsigned char* cell) const;
    // Copies row t's map, half-swapped along the Doppler axis, into its output planes.
    void FinishMapRow(int t);
    // Every row finished with one frame byte: emit. 1 or the refusal (-1).
    int CompleteFrameIfDone();
    void ResetRowState();
    void FreeBuffers();
    void DeleteMapOutput();
    int16_t* MapPlane(std::vector<int16_t>& planes, int row, int plane) {
        return planes.data() + (static_cast<size_t>(row) * mGeometry.planesPerRow + plane) * mGeometry.planeSize;
    }

    std::atomic<int> mBusy;
    std::atomic<uint64_t> mFrameCounter;
    CRadarDecoderStreams mStreams;
    CRadarDecoderFrame mFrame;  // raw and FFT modes
    tagRADAR_DECODER_GEOMETRY mGeometry;
    int mMode;
    bool mCanDecode;
    int mChirpStep;  // s = Tx count x decimation
    int mAverageCount;
    int mRangeStart;    // FFT: 1DFFTOutputStartCol; map: 2DFFTOutputStartCol
    int mDopplerStart;  // map: 2DFFTOutputStartRow
    int mRxMap[RADAR_DECODER_MAX_RX];
    uint64_t mUsualRecordBytes;  // raw and FFT: a record of the geometry's length; 0 for none
    // Per stream: bytes after a record's sync already known to hold no next sync.
    uint32_t mScanned[4];
    // Per Tx row. Frame index and last chirp outlive a stop.
    int mChirpCounter[RADAR_DECODER_MAX_ROWS];
    uint64_t mFrameIndex[RADAR_DECODER_MAX_ROWS];
    uint64_t mLastChirp[RADAR_DECODER_MAX_ROWS];
    int mDone[RADAR_DECODER_MAX_ROWS];
    // Map mode: the maps as written (kept between records), their averages and, per plane, the
    // half-swapped copy of the row's last finished map; the frame's items take those blocks over
    // (every row finishes again before the next frame), so a map is copied once.
    std::vector<int16_t> mMapPlanes;
    std::vector<int16_t> mMapAverages;
    std::vector<CBaseBuffer*> mMapOutput;
    std::shared_ptr<ReadBlockPool> mMapPool;
};
