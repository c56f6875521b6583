#pragma once
// Peak lists of the Quillet chips (chip types 0 to 3): each packet lists one chip's detected
// range-Doppler cells with their energies; the decoder paints them into per-chip planes (I and
// Q of the chip's two receive channels both get trunc(sqrt(energy / 2))) and emits a frame once
// every chip sent its list. The packets carry no frame counter.
#include <cstdint>

#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"
#include "dataprocess/filters/CRadarStreamDecoder.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_Quillet_2DFFTPeak : public CRadarStreamDecoder {
public:
    static constexpr int kMaxChips = 4;

    CRadarDataFilter_Quillet_2DFFTPeak();
    ~CRadarDataFilter_Quillet_2DFFTPeak() override;
    // Bytes OnStart sets up for this record (planes, tables, reserves); 0 when it would decode
    // nothing.
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    // The decoder's own entry points in the export table; the steps are its base's.
    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    // The plane value of a peak's energy: trunc(sqrt(energy / 2)), 0 for energy <= 0.
    static int16_t EnergyToValue(int32_t energy);

private:
    ZOLT_DATAPROCESS_LOCAL bool StartDecoding() override;
    ZOLT_DATAPROCESS_LOCAL void FreeBuffers() override;
    ZOLT_DATAPROCESS_LOCAL void ForgetFrame() override;
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override;
    int HandlePacket(int streamIndex, const unsigned char* packet, uint32_t records);
    void PaintCell(int chip, int rx, int doppler, int range, int16_t value);
    bool HasShortRecords() const { return mChipType >= 1 && mChipType <= 3; }

    CRadarRangeDopplerPlanes mPlanes;  // receive channel 2c + r of chip c
    int mChipType;
    int mChipCount;
    int mPlaneRows;
    int mPlaneColumns;
    int mStartColumn;
    uint32_t mRecordBytes;
    int mRx[2];  // where a record's two receive channels go within their chip
    int mChipFlags[kMaxChips];
};
