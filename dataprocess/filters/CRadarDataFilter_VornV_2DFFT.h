#pragma once
// Range-Doppler maps of the VornV chip (chip type 6): each packet carries a window of one
// receive channel's map; a frame is out once every counted channel sent its map. The packets
// carry no frame counter, so a channel that loses a map pairs its last one with the others'.
#include <cstdint>

#include "dataprocess/filters/CRadarMapDecoder.h"
#include "dataprocess/filters/RadarVornVChannels.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_VornV_2DFFT : public CRadarMapDecoder {
public:
    CRadarDataFilter_VornV_2DFFT();
    ~CRadarDataFilter_VornV_2DFFT() override;

private:
    bool StartDecoding() override;
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    int HandleMap(int streamIndex, const unsigned char* packet) override;

    tagRADAR_VORNV_CHANNELS mChannels;
};
