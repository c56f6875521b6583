#pragma once
// Chirp packets of the VornV chip (chip type 6) outside its DSP record format: one packet per
// chirp, Tx row and receive channel, carrying real ADC samples or complex range bins. Each
// channel follows the packets' 4-bit frame counter and a chirp index that rises by one; a
// frame is out when every counted channel of every Tx row finished with the same counter.
//
// The tables start at frame 0, chirp 0 after a start, so the device's frame with counter 0 is
// not emitted: its chirp 0 does not follow chirp 0, and the channel waits for the next frame.
#include <cstdint>

#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/CRadarStreamDecoder.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/filters/RadarVornVChannels.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_VornV_1DFFT : public CRadarStreamDecoder {
public:
    CRadarDataFilter_VornV_1DFFT();
    ~CRadarDataFilter_VornV_1DFFT() override;
    // Bytes OnStart sets up for this record (planes, tables, reserves); 0 when it would decode
    // nothing.
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    // The decoder's own entry points in the export table; the steps are its base's.
    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    // A channel's frame index and last chirp (all ones while it waits for a frame start).
    uint64_t GetFrameIndex(int tx, int column) const { return mFrameIndex[tx][column]; }
    uint64_t GetLastChirp(int tx, int column) const { return mLastChirp[tx][column]; }

private:
    ZOLT_DATAPROCESS_LOCAL bool StartDecoding() override;
    ZOLT_DATAPROCESS_LOCAL void FreeBuffers() override;
    ZOLT_DATAPROCESS_LOCAL void ForgetFrame() override;
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    int HandlePacket(const unsigned char* packet);
    bool IsKindOfDataType(int kind) const;
    // The header words of packets this set-up accepts; false when none can be.
    bool HeaderPattern(uint32_t* mask, uint32_t* value) const;
    // Accepts chirp c of (tx, column) with frame counter f, advancing the channel's tables.
    bool CheckChannelCounter(int tx, int column, int chirp, int frameCounter);
    void ResetTables();

    CRadarDecoderFrame mFrame;
    tagRADAR_VORNV_CHANNELS mChannels;
    int mDataType;
    int mChirps;
    int mBins;
    int mFinishSlot;  // a channel's frame ends at this chirp slot (or a later one)
    uint32_t mPacketBytes;
    bool mHeaderPossible;
    uint32_t mHeaderMask;
    uint32_t mHeaderValue;
    int mRxRemap[4];
    uint8_t mChirpOfField[256];  // a header's chirp field modulo mChirps
    uint64_t mFrameIndex[RADAR_DECODER_MAX_ROWS][RADAR_DECODER_MAX_RX];
    uint64_t mLastChirp[RADAR_DECODER_MAX_ROWS][RADAR_DECODER_MAX_RX];
};
