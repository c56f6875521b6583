#pragma once
// Range-Doppler maps of the VornV chip (chip type 6): each packet carries a window of one
// receive channel's map; a frame is out once every counted channel sent its map. The packets
// carry no frame counter, so a channel that loses a map pairs its last one with the others'.
#include <cstdint>

#include "dataprocess/filters/CRadarMapDecoder.h"
#include "dataprocess/filters/RadarVornVChannels.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_VornV_2DFFT : public CRadarMapDecoder {
public:
    CRadarDataFilter_VornV_2DFFT();
    ~CRadarDataFilter_VornV_2DFFT() override;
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
    ZOLT_DATAPROCESS_LOCAL bool StartDecoding() override;
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    // Every stream carries the same maps.
    ZOLT_DATAPROCESS_LOCAL int HandlePacket(int, const unsigned char* packet) override {
        return HandlePacket(packet);
    }
    int HandlePacket(const unsigned char* packet);
    void ResetLastIndexes() override;

    tagRADAR_VORNV_CHANNELS mChannels;
};
