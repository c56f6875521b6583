#pragma once
// The channel layout a stream decoder reads from the parameter record at its start: counts,
// plane size, decimation, enabled receive channels, the output window and the Rx remap.
#include <cstdint>

#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

// The decoder tables hold this many Tx rows and receive channels.
constexpr int RADAR_DECODER_MAX_ROWS = 16;
constexpr int RADAR_DECODER_MAX_RX = 16;
// Largest plane (chirps x bins values) a decoder accepts.
constexpr uint64_t RADAR_DECODER_MAX_PLANE_VALUES = uint64_t(1) << 24;
// Largest sum of all planes of one set (rows x 2 x Rx total x plane size values).
constexpr uint64_t RADAR_DECODER_MAX_FRAME_VALUES = uint64_t(1) << 27;

struct tagRADAR_DECODER_GEOMETRY {
    int chirps = 0;
    int bins = 0;
    int chipCount = 1;  // the record's chipCount limited to 1..4
    int txCount = 1;
    int rxPerChip = 2;
    int rxTotal = 2;
    int planesPerRow = 4;  // 2 x rxTotal: I of Rx r at 2r, Q at 2r + 1
    uint64_t planeSize = 0;  // chirps x bins values
    int decimation = 1;      // DSRate, at least 1
    uint32_t rxEnabledMask = 0;  // bit r: receive channel r enabled
};

// Fills the geometry for a decoder whose planes are chirps x bins. Returns 1 when it can be
// decoded; otherwise traces one level-3 line with the filter's name (none for a null name, as
// when sizing a Start beforehand) and returns 0 (chirps or bins below 1, a plane above 2^24
// values, more than 16 rows or Rx channels, or all planes together above 2^27 values).
ZOLT_DATAPROCESS_API int RadarDecoder_ReadGeometry(const tagRADARPARAMETER* parameter, const char* filterName,
                                                  int chirps, int bins, tagRADAR_DECODER_GEOMETRY* geometry);

// The averaging count of the decoders' background removal: 0 when off, else at least 1.
ZOLT_DATAPROCESS_API int RadarDecoder_BackgroundAverageCount(const tagRADARPARAMETER* parameter);

// The output window of chirp rows: start limited to 0..chirps-1, count to 1..chirps-start.
ZOLT_DATAPROCESS_API void RadarDecoder_ClampOutputWindow(int chirps, int startRow, int rowCount, int* windowStart,
                                                        int* windowRows);

// The receive channel a stream's channel r is stored as: remapRxIndex[r] when remapping is on
// and the entry names a channel below rxTotal, else r.
ZOLT_DATAPROCESS_API int RadarDecoder_RemapRx(const tagRADARPARAMETER* parameter, int rx, int rxTotal);
