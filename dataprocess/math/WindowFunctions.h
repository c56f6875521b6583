#pragma once
// Real-valued windows of n samples. Each function allocates its result with malloc; the caller
// releases it with freeWin (or free). False means nothing was allocated and *out is untouched.
#include "dataprocess/zolt_dataprocess_export.h"

enum eWINDOW_TYPE {
    WINDOW_TYPE_NONE = 0,
    WINDOW_TYPE_HAMMING = 1,
    WINDOW_TYPE_HANNING = 2,
    WINDOW_TYPE_BLACKMAN = 3,
};

ZOLT_DATAPROCESS_API bool rectangularWin(int n, double** out);
ZOLT_DATAPROCESS_API bool triangularWin(int n, double** out);
ZOLT_DATAPROCESS_API bool bartLettWin(int n, double** out);
ZOLT_DATAPROCESS_API bool bartLettHanningWin(int n, double** out);
ZOLT_DATAPROCESS_API bool blackManWin(int n, double** out);
ZOLT_DATAPROCESS_API bool blackManHarrisWin(int n, double** out);
ZOLT_DATAPROCESS_API bool bohmanWin(int n, double** out);
ZOLT_DATAPROCESS_API bool chebyshevWin(int n, double attenuation, double** out);
ZOLT_DATAPROCESS_API bool flatTopWin(int n, double** out);
ZOLT_DATAPROCESS_API bool gaussianWin(int n, double alpha, double** out);
ZOLT_DATAPROCESS_API bool hammingWin(int n, double** out);
ZOLT_DATAPROCESS_API bool hanningWin(int n, double** out);
ZOLT_DATAPROCESS_API bool kaiserWin(int n, double beta, double** out);
ZOLT_DATAPROCESS_API bool nuttalWin(int n, double** out);
ZOLT_DATAPROCESS_API bool parzenWin(int n, double** out);
ZOLT_DATAPROCESS_API bool tukeyWin(int n, double ratio, double** out);
// Kept for callers that only check the result: builds nothing and leaves *out as it was.
ZOLT_DATAPROCESS_API bool taylorWin(int n, double** out);

// Lengths up to 2 are always rectangular; 1 Hamming, 2 Hanning, 3 Blackman, anything else rectangular.
ZOLT_DATAPROCESS_API bool CreateWinByType(int type, int n, double** out);
ZOLT_DATAPROCESS_API void freeWin(const void* p);

