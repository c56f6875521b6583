#pragma once
// Base of the range-Doppler map decoders: a packet is a header word (tag 0xAA, the channel
// and index fields, the value count), a window of one receive channel's map as big-endian
// (I, Q) pairs, a 16-bit sum and a tailer; a frame is out once every counted channel sent its
// map with one frame tag.
#include <cstdint>

#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"
#include "dataprocess/filters/CRadarStreamDecoder.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/parameter/RadarParameter.h"

class CRadarMapDecoder : public CRadarStreamDecoder {
public:
    ~CRadarMapDecoder() override;

    // The index field of the last map a receive channel sent in the frame in progress, -1 when
    // none.
    int GetLastIndex(int rx) const { return rx >= 0 && rx < RADAR_DECODER_MAX_RX ? mLastIndex[rx] : -1; }

protected:
    // tailerTraceLevel: the level of the "tailer tag invalid" line.
    explicit CRadarMapDecoder(int tailerTraceLevel);

    void FreeBuffers() override;
    void ForgetFrame() override;

    // The output window of the chip's maps, and the packet size it gives.
    void ReadWindow(const tagRADAR_CHIPCONFIG_INFO& chip);
    // The first channels entries of the Rx remap over rxTotal receive channels.
    void ReadRemap(int channels, int rxTotal);
    // The planes of rxCount channels, background-averaged as the record says; false when
    // memory runs out.
    bool AllocatePlanes(int rxCount, int planeRows, int planeColumns);

    // Finds the next packet from *readPos: a header word w with (w & mask) == value (none when
    // !possible) and a tailer IsTailerValid accepts; a refused tailer is traced and passes one
    // byte. The packet goes to HandlePacket.
    int ScanMaps(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos, int* more,
                 bool possible, uint32_t mask, uint32_t value);
    virtual bool IsTailerValid(const unsigned char* packet) const;
    virtual int HandlePacket(int streamIndex, const unsigned char* packet) = 0;
    // Places the map of a (remapped) channel column, checks its sum and records it with the
    // frame tag; once every channel of countedRxMask delivered with one tag, the frame goes out
    // as rows x planes items. The parser's result.
    int ReceiveMap(int column, int index, const unsigned char* packet, int64_t tag, uint32_t countedRxMask, int rows);

    CRadarRangeDopplerPlanes mPlanes;
    int mWindowRows;
    int mWindowColumns;
    int mStartRow;
    int mStartColumn;
    uint32_t mWindowValues;
    uint32_t mPacketBytes;
    int mRxRemap[RADAR_DECODER_MAX_RX];

    // Every channel waits for its first map again.
    virtual void ResetLastIndexes();

private:
    int mTailerTraceLevel;
    int mLastIndex[RADAR_DECODER_MAX_RX];
};
