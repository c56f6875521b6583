#pragma once
// What the "0.A" and "0.B" vital-sign result decoders share: their 12-byte record, the record
// rate, the scales read at start, the phase folding and the breath and heart filters.
#include <cstdint>

#include "dataprocess/parameter/RadarParameter.h"

constexpr uint32_t RADAR_VS_RECORD_BYTES = 12;
constexpr int RADAR_VS_WAVE_LENGTH = 300;

struct tagRADAR_VS_RESULT_RECORD {
    int distanceCm;
    int32_t phase;
    int breath;
    int heart;
};

// The fields of a record at p (sync already tested).
tagRADAR_VS_RESULT_RECORD RadarVitalSign_ReadRecord(const unsigned char* p);

// Records per second: 1e6 / frameTimeUS rounded, kept in 1 .. 2^31 - 1 (a period that is not
// positive and finite gives 1), so "every N records" never divides by zero.
int RadarVitalSign_RecordsPerSecond(double frameTimeUS);

struct tagRADAR_VS_SCALES {
    double rangeResolution;    // metres per range bin; 0 when the record gives no usable value
    double displacementScale;  // phase to displacement; 0 when the record gives no usable value
};

// The scales of the current record. A value that is not finite and above 0 is traced once at
// level 3 (with the filter's name) and counts as 0.
tagRADAR_VS_SCALES RadarVitalSign_ReadScales(const tagRADARPARAMETER* parameter, const char* filterName);

// Distance in range bins; 0 while the resolution is 0.
double RadarVitalSign_RangeBins(double distance, double rangeResolution);

// Folds an accumulated phase by steps of pi until it lies within -pi..pi (a value that is not
// finite becomes 0, where the steps would never end).
double RadarVitalSign_FoldPhase(double phase);

enum eRADAR_VS_FILTER_SET { RADAR_VS_FILTERS_0A, RADAR_VS_FILTERS_0B };

// Breath and heart waves of a phase wave of RADAR_VS_WAVE_LENGTH values: the set's IIR filters
// from a zero state, times their gains.
void RadarVitalSign_FilterWaves(eRADAR_VS_FILTER_SET set, const double* phase, double* breath, double* heart);
