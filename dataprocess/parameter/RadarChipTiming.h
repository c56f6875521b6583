#pragma once
// Chirp time limits of the Quillet chips and the times of the on-chip FFT.
#include "dataprocess/zolt_dataprocess_export.h"

// The two values of the first limit row that x does not exceed (2.5e8, 1e9, 2e9, 4e9); past
// every limit, or for a NaN x, the last row's 100 and 125.
ZOLT_DATAPROCESS_API void GetChirpTimeLimitInfo_Quillet(double x, double& first, double& second);

// FFT sizes 64 to 1024 (powers of two); 0.0 for any other size. The chip type is not used.
ZOLT_DATAPROCESS_API double GetDSPFFTCalcTime(int chipType, int fftSize);
ZOLT_DATAPROCESS_API double GetDSPFFTDMATime(int chipType, int fftSize);
