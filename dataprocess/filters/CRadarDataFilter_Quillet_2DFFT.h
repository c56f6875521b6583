#pragma once
// Range-Doppler maps of the Quillet chips (chip types 0 to 3): each packet carries a window of
// one receive channel's map as complex values; a frame is out once every enabled channel sent
// its map. In the new format the packets carry a 4-bit frame counter, and the channels must
// agree on it, so a lost map never pairs two frames.
#include <cstdint>

#include "dataprocess/filters/CRadarMapDecoder.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_Quillet_2DFFT : public CRadarMapDecoder {
public:
    CRadarDataFilter_Quillet_2DFFT();
    ~CRadarDataFilter_Quillet_2DFFT() override;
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
    ZOLT_DATAPROCESS_LOCAL bool IsTailerValid(const unsigned char* packet) const override;
    int HandlePacket(int streamIndex, const unsigned char* packet) override;
    void ResetLastIndexes() override;
    int ColumnOfChannelCode(int code) const;

    tagRADAR_DECODER_GEOMETRY mGeometry;
    int mNewFormat;
    int mChipType;
};
