#pragma once
// The default data filter: 1-D FFT chirp packets of the Quillet chips (chip types 0 to 3), one
// packet per chirp and receive channel, rebuilt into frames of range-FFT planes per Tx row and
// Rx channel.
#include <cstdint>

#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/CRadarStreamDecoder.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_Quillet_1DFFT : public CRadarStreamDecoder {
public:
    CRadarDataFilter_Quillet_1DFFT();
    ~CRadarDataFilter_Quillet_1DFFT() override;
    // Bytes OnStart sets up for this record (planes, tables, reserves); 0 when it would decode
    // nothing.
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    // The decoder's own entry points in the export table; the steps are its base's.
    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

private:
    // What tells one frame from the next in the done table (see OnStart).
    enum eFRAME_TAG_MODE { FRAME_TAG_NONE, FRAME_TAG_COUNTER, FRAME_TAG_CHIRP_WRAP };

    ZOLT_DATAPROCESS_LOCAL bool StartDecoding() override;
    void FreeBuffers() override;
    ZOLT_DATAPROCESS_LOCAL void ForgetFrame() override;
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    // One accepted packet (header, tailer and count are valid).
    int HandlePacket(int streamIndex, const unsigned char* packet);
    // Column of a normalised channel code, -1 when the code names no channel we hold.
    int ColumnOfChannelCode(int code) const;
    // Accepts (t, column) at chirp *chirp with frame counter f; *chirp may be unwrapped.
    bool CheckChannelCounter(int t, int column, int* chirp, int frameCounter);
    void ResetColumn(int column);
    // Bytes were skipped: every channel's partial frame is dropped, finished channels included.
    void AbandonFrame();
    void ResetTables();

    CRadarDecoderFrame mFrame;
    tagRADAR_DECODER_GEOMETRY mGeometry;
    int mNewFormat;
    int mChipType;
    int mDataType;
    int mWindowStart;
    int mWindowRows;
    int mChirpStep;      // s = decimation x Tx count
    int mChirpsRounded;  // chirps rounded up to a multiple of s
    int mFinishSlot;     // a channel's frame ends when it writes this chirp slot (or a later one)
    int mRxRemap[RADAR_DECODER_MAX_RX];
    uint32_t mPacketBytes;
    eFRAME_TAG_MODE mTagMode;
    int64_t mCountedFrame;
    int mLastAcceptedChirp;
    int mFrameCounterTable[RADAR_DECODER_MAX_ROWS][RADAR_DECODER_MAX_RX];
    int mLastChirpTable[RADAR_DECODER_MAX_ROWS][RADAR_DECODER_MAX_RX];
};
