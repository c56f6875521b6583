#pragma once
// The constant per-chip tables, each typed once; the lookups read them through these.
#include "dataprocess/parameter/RadarGainTable.h"

// The Tx and Rx tables of one chip type, with its default power and gain.
struct tagRADARGAINTABLES {
    const tagTXGAINCONFIG* txRows;
    int txCount;
    double txDefaultPOutdBm;
    const tagRXGAINCONFIG* rxRows;
    int rxCount;
    double rxDefaultGaindB;
};

// Null for a chip type without tables.
const tagRADARGAINTABLES* RadarChipTables_GetGainTables(int chipType);

struct tagCHIRPTIMELIMIT {
    double limit;
    double first;
    double second;
};
constexpr int RADAR_CHIRP_TIME_LIMIT_COUNT = 4;
extern const tagCHIRPTIMELIMIT gChirpTimeLimit_Quillet[RADAR_CHIRP_TIME_LIMIT_COUNT];

struct tagDSPFFTTIME {
    int fftSize;
    double calcTime;
    double dmaTime;
};
constexpr int RADAR_DSP_FFT_TIME_COUNT = 5;
extern const tagDSPFFTTIME gDSPFFTTime[RADAR_DSP_FFT_TIME_COUNT];
