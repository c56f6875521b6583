#pragma once
// The fields that follow from the chirp and frame timing: frame period, sample and chirp
// rates, the size of the data per chirp and per frame, and the load on the data link.
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Samples per chirp and bytes per frame of the board's data by data type and chip type (a
// 12-byte header per block with MCUDataWrapper). Reads the record only. Sizes saturate at the
// int range; a DSRate or rawSampleRate below 1 divides as 1; a frameTimeUS not above 0 gives
// 0 chirps per second. A null record writes nothing; a null output is skipped.
ZOLT_DATAPROCESS_API void RadarParameter_CalcDataSize(const tagRADARPARAMETER* parameter,
                                                      int* samplesPerChirp, int* bytesPerFrame);

// Stores frameTimeUS, samplesPerSecond, chirpsPerSecond, samplesPerChirp and bytesPerFrame;
// the result-carrying driver types (10 to 13, 100) set fixed sizes. A null record is ignored.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(tagRADARPARAMETER* parameter);

// Updates the record as above, then gives the rate the data of one chirp (or frame) needs, in
// Mbit/s, and the time it takes on the link, in microseconds; both 0 where the data does not
// cross the link. A SPIClockDiv below 1 counts as 1. A null output is skipped.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_CalcChirpTranferTime(tagRADARPARAMETER* parameter,
                                                                              double* rate, double* time);
