#pragma once
// Presence detector over the seven nearest range bins of a range spectrum: fixed-point DC
// (static clutter) removal, a cheap magnitude estimate, a 50-run history of motion energy, a
// near-zone test on the current motion and a far-zone test of the history against a per-bin
// threshold table.
//
// The integers live in the matrices as doubles. States, products and shifts are 64-bit and the
// spectrum is read saturated to the int32 range, so a strong static reflector (an unscaled
// 256-point raw spectrum reaches about 8.4e6) still settles instead of overflowing; every
// value the 32-bit arithmetic could hold gives the same result as before.
#include <cstdint>

#include "dataprocess/math/CComplexMat.h"

struct tagPRESENCE_RESULT {
    int32_t status;  // eDETECTSTATUS_250M: bit 0 near zone, bit 1 far zone
    uint8_t nearBin;
    uint8_t nearScore;
    uint8_t farBin;
    uint8_t farScore;
};

class CPresenceDetector {
public:
    static constexpr int kBinCount = 7;
    static constexpr int kChirpsPerRun = 64;
    static constexpr int kHistoryRows = 50;

    CPresenceDetector();

    // Sizes the matrices and zeroes every state (the filter's OnStart).
    void Reset();
    // One run: DC removal of the first chirp into mCurrent, then UpdateHistory. current and
    // average (kBinCount entries each, or null) receive copies of mCurrent and mAverage.
    // Columns or rows the spectrum lacks read as 0.
    void Process(const CComplexMat& spectrum, uint32_t* current, uint32_t* average);
    // Slow DC removal over 64 chirps (the last row repeats when the spectrum has fewer), the
    // accumulated motion into the history, and the history sum into mAverage.
    void UpdateHistory(const CComplexMat& spectrum);
    // Near and far zone decision from mCurrent and mAverage; zeroes mAverage.
    void Decide(tagPRESENCE_RESULT* result);

    // Fields in this order; public so that a decision can be set up directly.
    CComplexMat mFastDcState;  // first chirp's DC per bin, x 1024
    CComplexMat mFastOutput;   // DC-free first chirp
    CComplexMat mSlowOutput;   // DC-free current chirp
    CComplexMat mSlowDcState;  // DC over chirps per bin, x 131072
    CComplexMat mAccumulator;  // sum of one run's DC-free chirps
    uint8_t mNearBinEnd;
    uint8_t mFarBinEnd;
    uint8_t mNearThreshold;
    const uint8_t* mFarThresholds;
    tagPRESENCE_RESULT mResult;
    uint8_t mHistoryIndex;
    uint32_t mCurrent[kBinCount];
    uint32_t mAverage[kBinCount];
    uint32_t mHistory[kHistoryRows][kBinCount];
};
