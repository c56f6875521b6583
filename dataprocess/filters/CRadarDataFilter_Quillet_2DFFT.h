#pragma once
// Range-Doppler maps of the Quillet chips (chip types 0 to 3): each packet carries a window of
// one receive channel's map as complex values; a frame is out once every enabled channel sent
// its map. In the new format the packets carry a 4-bit frame counter, and the channels must
// agree on it, so a lost map never pairs two frames.
#include <cstdint>

#include "dataprocess/filters/CRadarMapDecoder.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_Quillet_2DFFT : public CRadarMapDecoder {
public:
    CRadarDataFilter_Quillet_2DFFT();
    ~CRadarDataFilter_Quillet_2DFFT() override;

private:
    bool StartDecoding() override;
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    bool IsTailerValid(const unsigned char* packet) const override;
    int HandleMap(int streamIndex, const unsigned char* packet) override;
    int ColumnOfChannelCode(int code) const;

    tagRADAR_DECODER_GEOMETRY mGeometry;
    int mNewFormat;
    int mChipType;
};
