#pragma once
// Where the samples of a raw ADC record lie, read from the parameter record: the sample rate and
// offset the record was taken with, the words of one sample time and the plane each word goes
// to, the record size and the window of byte distances between two records.
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Sync word, chirp index and the fields around them before the first sample word.
constexpr uint32_t RADAR_RAW_RECORD_HEADER_BYTES = 40;
constexpr uint32_t RADAR_RAW_RECORD_SYNC_BYTES = 16;
constexpr uint32_t RADAR_RAW_RECORD_CHIRP_OFFSET = 32;
// Larger records cannot be held by a 32-bit cache next to the bytes after them.
constexpr uint64_t RADAR_RAW_RECORD_MAX_BYTES = uint64_t(1) << 30;

struct tagRADAR_RAW_RECORD_LAYOUT {
    int sampleRate = 1;    // q: sample times per stored sample
    int sampleOffset = 0;  // o: sample times before the first stored one
    int sampleCount = 0;   // rawSampleSize
    bool realSamples = false;  // chip types 5 and 6: one 12-bit word per channel
    // The w words of one sample time: the plane each goes to (2r I, 2r + 1 Q of Rx r).
    std::vector<int> wordPlanes;
    uint64_t recordBytes = 0;  // S
};

// Fills the layout. Returns 1 when records can be decoded; otherwise traces one level-3 line
// with the filter's name (none for a null name) and returns 0 (a sample count below 1, a negative offset, no word per
// sample time, a record above RADAR_RAW_RECORD_MAX_BYTES). A sample rate below 1 counts as 1.
ZOLT_DATAPROCESS_API int RadarRawRecord_ReadLayout(const tagRADARPARAMETER* parameter, const char* filterName,
                                                  tagRADAR_RAW_RECORD_LAYOUT* layout);

// The byte distances between two records that the chirp timing allows, for words per sample
// time. Worked in double and saturated into 0..UINT32_MAX before the cut to an integer.
ZOLT_DATAPROCESS_API void RadarRawRecord_SpacingWindow(const tagRADARPARAMETER* parameter, int words,
                                                      uint32_t* minimumBytes, uint32_t* maximumBytes);
