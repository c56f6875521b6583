/*
 * Looks up constant tables, chirp limits by range and FFT times by exact size.
 */
#include "dataprocess/parameter/RadarChipTiming.h"

#include "dataprocess/parameter/RadarChipTables_internal.h"

void GetChirpTimeLimitInfo_Quillet(double x, double& first, double& second) {
    // The last row is preset so that an x that passes no comparison still has a row. The loop
    // stops at the first match, so the table must stay in ascending order of limit.
    const tagCHIRPTIMELIMIT* row = &gChirpTimeLimit_Quillet[RADAR_CHIRP_TIME_LIMIT_COUNT - 1];
    for (const tagCHIRPTIMELIMIT& limit : gChirpTimeLimit_Quillet) {
        if (x <= limit.limit) {
            row = &limit;
            break;
        }
    }
    first = row->first;
    second = row->second;
}

namespace {

const tagDSPFFTTIME* FindFFTTime(int fftSize) {
    for (const tagDSPFFTTIME& row : gDSPFFTTime) {
        if (row.fftSize == fftSize) return &row;
    }
    return nullptr;
}

}  // namespace

double GetDSPFFTCalcTime(int /*chipType*/, int fftSize) {
    const tagDSPFFTTIME* row = FindFFTTime(fftSize);
    return row ? row->calcTime : 0.0;
}

double GetDSPFFTDMATime(int /*chipType*/, int fftSize) {
    const tagDSPFFTTIME* row = FindFFTTime(fftSize);
    return row ? row->dmaTime : 0.0;
}
