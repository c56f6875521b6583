#pragma once
// The chirp packets of the Sarvo chip (chip type 4): one packet per chirp and receive channel,
// 12-bit ADC samples or complex range-FFT bins, little-endian from the ADC interface and
// big-endian from the DSP. The chips' streams are always dealt apart; with extra chirp waves
// only the selected wave is decoded.
#include <atomic>
#include <cstdint>

#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/CRadarDecoderStreams.h"
#include "dataprocess/filters/CRadarDecoderThrottle.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_Sarvo : public CRadarDataFilter, private IRadarPacketParser {
public:
    enum eSARVO_MODE { SARVO_MODE_PASS = -1, SARVO_MODE_RAW = 0, SARVO_MODE_FFT = 1 };

    CRadarDataFilter_Sarvo();
    ~CRadarDataFilter_Sarvo() override;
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
    enum eWAVE_SELECTION { WAVE_NONE, WAVE_FRAMES, WAVE_CHIRP_BLOCKS, WAVE_CHIRP_INTERLEAVED };

    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    // One packet whose header and tag are valid; 1 when it completed a frame, -1 when the frame
    // was refused by a stopped filter.
    int HandlePacket(int streamIndex, const unsigned char* packet);
    // Frame and chirp check; on success *newLast is the channel's new last chirp.
    bool CheckFrameAndChirp(int t, int column, int frameByte, int chirp, uint64_t* newLast);
    void StoreWords(const tagRADAR_PLANE_ROW& row, const unsigned char* words);
    // Returns the channel to waiting for slot 0 of a later frame.
    void AbandonChannel(int t, int column);
    void ResetTables();
    void FreeBuffers();

    std::atomic<int> mBusy;
    std::atomic<uint64_t> mFrameCounter;
    CRadarDecoderThrottle mThrottle;
    CRadarDecoderStreams mStreams;
    CRadarDecoderFrame mFrame;
    tagRADAR_DECODER_GEOMETRY mGeometry;
    int mMode;
    bool mCanDecode;
    bool mLittleEndian;  // the ADC interface's layout
    bool mSign12;        // raw samples of dataType 0 are 12-bit
    int mChirpStep;      // s
    int mWaveCount;      // W
    int mWave;           // w
    eWAVE_SELECTION mWaveSelection;
    int mWaveBlock;  // chirps / W: one wave's block of chirps
    int mLastSlot;   // the slot that finishes a channel's frame
    int mAverageCount;
    uint32_t mPacketBytes;
    int mRxMap[RADAR_DECODER_MAX_RX];
    uint64_t mFrameIndex[RADAR_DECODER_MAX_ROWS][RADAR_DECODER_MAX_RX];
    uint64_t mLastChirp[RADAR_DECODER_MAX_ROWS][RADAR_DECODER_MAX_RX];
    int mSlot[RADAR_DECODER_MAX_ROWS][RADAR_DECODER_MAX_RX];
};
