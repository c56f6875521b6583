/*
 * Scores presence near and far from the range bins of a spectrum. Process runs two separate
 * filters that remove the constant part: a fast one on the first row gives the current magnitudes,
 * and a slow one over several rows gives sums that go into a ring of history rows and from there
 * into the averages. Decide then scores the current magnitudes as near and the averages as far,
 * and clears the averages. Filter states and history persist between calls until Reset, so results
 * depend on earlier spectra.
 */
#include "dataprocess/algorithms/CPresenceDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dataprocess/algorithms/DetectStatus250M.h"

namespace {
// One byte per range bin; bins 0 and 1 are never tested.
const uint8_t kFarThresholds[CPresenceDetector::kBinCount] = {50, 50, 33, 28, 22, 21, 20};
constexpr uint8_t kNearThreshold = 3;
constexpr uint32_t kFullScore = 100;
constexpr uint32_t kFullScoreFrom = 1000;

// A spectrum cell toward zero, saturated to the int32 range (NaN reads 0).
int64_t TruncSaturated32(double v) {
    // NaN has to be caught first: it fails both range comparisons and would reach the cast.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int64_t>(v);
}

// States hold exact integers well inside 2^53 (inputs are int32, states at most x 131072); the
// clamp only keeps a foreign value from an undefined conversion.
int64_t StateValue(double v) {
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

int16_t Cut16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }

// max + 11/32 min - 1/32 max of the two folded magnitudes.
int64_t MagnitudeOfFolded(int64_t a, int64_t b) {
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    return ((lo * 11) >> 5) - (hi >> 5) + hi;
}

// The 16-bit estimate keeps its 16-bit cuts, including the fold of -32768.
uint32_t Magnitude16(int64_t re, int64_t im) {
    int64_t a = Cut16(re);
    int64_t b = Cut16(im);
    // Negative values fold to 1 - a, so -5 becomes 6. For -32768 the result 32769 is cut back to
    // -32767 and stays negative.
    if (a < 0) a = Cut16(1 - a);
    if (b < 0) b = Cut16(1 - b);
    return static_cast<uint16_t>(static_cast<uint64_t>(MagnitudeOfFolded(a, b)));
}

// Inputs saturated to int32; the fold and the sum in 64 bits fit an unsigned 32-bit result.
uint32_t Magnitude32(double re, double im) {
    int64_t a = TruncSaturated32(re);
    int64_t b = TruncSaturated32(im);
    if (a < 0) a = 1 - a;
    if (b < 0) b = 1 - b;
    return static_cast<uint32_t>(MagnitudeOfFolded(a, b));
}

const tagComplex* CellOrNull(const CComplexMat& m, int row, int col) {
    // Callers read a null cell as zero, so a spectrum with too few bins or no rows still runs
    // through the filters as silence.
    if (row < 0 || row >= m.nRows || col >= m.nCols || m.buffer.GetArray() == nullptr) return nullptr;
    return &m.buffer.GetArray()[static_cast<size_t>(row) * static_cast<size_t>(m.nCols) + static_cast<size_t>(col)];
}

// Tenths of the value, capped: 999 scores 99, and 1000 or more scores 100, which keeps the score
// within a byte.
uint32_t ScoreOf(uint32_t value) { return value >= kFullScoreFrom ? kFullScore : value / 10; }
}  // namespace

CPresenceDetector::CPresenceDetector()
    : mNearBinEnd(0),
      mFarBinEnd(0),
      mNearThreshold(0),
      mFarThresholds(nullptr),
      mResult(),
      mHistoryIndex(0),
      mCurrent(),
      mAverage(),
      mHistory() {
    Reset();
}

void CPresenceDetector::Reset() {
    // Process and UpdateHistory index these one-row matrices directly up to kBinCount, so they
    // must have this size before the first call; the constructor ensures it through Reset.
    mFastDcState.Init(1, kBinCount, 1);
    mFastOutput.Init(1, kBinCount, 1);
    mSlowOutput.Init(1, kBinCount, 1);
    mSlowDcState.Init(1, kBinCount, 1);
    mAccumulator.Init(1, kBinCount, 1);
    mNearBinEnd = 0;
    mFarBinEnd = 0;
    mNearThreshold = 0;
    mFarThresholds = nullptr;
    mResult = tagPRESENCE_RESULT();
    mHistoryIndex = 0;
    std::memset(mCurrent, 0, sizeof mCurrent);
    std::memset(mAverage, 0, sizeof mAverage);
    std::memset(mHistory, 0, sizeof mHistory);
}

void CPresenceDetector::Process(const CComplexMat& spectrum, uint32_t* current, uint32_t* average) {
    tagComplex* state = mFastDcState.buffer.GetArray();
    tagComplex* output = mFastOutput.buffer.GetArray();
    for (int k = 0; k < kBinCount; ++k) {
        const tagComplex* cell = CellOrNull(spectrum, 0, k);
        const double in[2] = {cell ? cell->re : 0.0, cell ? cell->im : 0.0};
        double* s[2] = {&state[k].re, &state[k].im};
        double* out[2] = {&output[k].re, &output[k].im};
        int64_t dcFree[2];
        for (int part = 0; part < 2; ++part) {
            const int64_t x = TruncSaturated32(in[part]);
            const int64_t old = StateValue(*s[part]);
            // The state settles at 1024 times a constant input, where the output is 0. From state
            // 0, an input of 100 gives state 6400 and output (102400 - 6400) >> 10 = 93; the
            // output then fades as the state grows.
            const int64_t next = x * 64 - (old >> 4) + old;
            *s[part] = static_cast<double>(next);
            dcFree[part] = (x * 1024 - next) >> 10;
            *out[part] = static_cast<double>(dcFree[part]);
        }
        mCurrent[k] = Magnitude16(dcFree[0], dcFree[1]);
    }
    UpdateHistory(spectrum);
    if (current != nullptr) std::memcpy(current, mCurrent, sizeof mCurrent);
    if (average != nullptr) std::memcpy(average, mAverage, sizeof mAverage);
}

void CPresenceDetector::UpdateHistory(const CComplexMat& spectrum) {
    tagComplex* state = mSlowDcState.buffer.GetArray();
    tagComplex* output = mSlowOutput.buffer.GetArray();
    tagComplex* sum = mAccumulator.buffer.GetArray();
    const int lastRow = spectrum.nRows - 1;
    for (int n = 0; n < kChirpsPerRun; ++n) {
        // A spectrum with fewer rows than a run repeats its last row, so the slow filter advances
        // by the same number of steps each time. With no rows the index is -1 and every cell reads
        // as zero.
        const int row = std::min(n, lastRow);
        for (int k = 0; k < kBinCount; ++k) {
            const tagComplex* cell = CellOrNull(spectrum, row, k);
            const double in[2] = {cell ? cell->re : 0.0, cell ? cell->im : 0.0};
            double* s[2] = {&state[k].re, &state[k].im};
            double* out[2] = {&output[k].re, &output[k].im};
            for (int part = 0; part < 2; ++part) {
                const int64_t x = TruncSaturated32(in[part]);
                const int64_t old = StateValue(*s[part]);
                // Slower than the fast filter, as the state leaks by 1/128 per row instead of 1/16
                // per call. From state 0, a constant 100 gives outputs 100, then 99, falling
                // towards 0 as the state nears 131072 times the input.
                const int64_t d = x * 1024 - (old >> 7);
                *s[part] = static_cast<double>(old + d);
                *out[part] = static_cast<double>(d >> 10);
            }
            sum[k].re += output[k].re;
            sum[k].im += output[k].im;
        }
    }
    for (int k = 0; k < kBinCount; ++k) {
        // Real and imaginary parts are summed over the run before the magnitude is taken, so rows
        // of opposite sign cancel. The sums are then zeroed for the next run.
        mHistory[mHistoryIndex][k] = Magnitude32(sum[k].re, sum[k].im);
        sum[k].re = 0.0;
        sum[k].im = 0.0;
    }
    mHistoryIndex = static_cast<uint8_t>(mHistoryIndex + 1 >= kHistoryRows ? 0 : mHistoryIndex + 1);
    for (int k = 0; k < kBinCount; ++k) {
        // The old average joins the sum, so successive Process calls without a Decide carry a
        // sixteenth of it forward: an average of 160 and history rows totalling 1600 give 1760 >>
        // 4 = 110. The total is capped at 32 bits before the shift.
        uint64_t total = mAverage[k];
        for (int row = 0; row < kHistoryRows; ++row) total += mHistory[row][k];
        mAverage[k] = static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max())) >> 4;
    }
}

void CPresenceDetector::Decide(tagPRESENCE_RESULT* result) {
    mNearBinEnd = kBinCount;
    mFarBinEnd = kBinCount;
    mFarThresholds = kFarThresholds;
    mNearThreshold = kNearThreshold;
    mResult = tagPRESENCE_RESULT();

    int nearBin = 0;
    uint32_t nearMax = 0;
    for (int i = 2; i < mNearBinEnd; ++i)
        if (mCurrent[i] > nearMax) {
            // Only a strictly larger value replaces the maximum, so on a tie the lowest bin wins.
            nearMax = mCurrent[i];
            nearBin = i;
        }
    const uint32_t nearScore = ScoreOf(nearMax);
    // The score must exceed 3, so the strongest bin needs a magnitude of at least 40.
    if (nearScore > mNearThreshold) {
        mResult.nearScore = static_cast<uint8_t>(nearScore);
        mResult.nearBin = static_cast<uint8_t>(nearBin);
        mResult.status = DETECTSTATUS_250M_NEAR;
    }

    int farBin = -1;
    uint32_t farMargin = 0;
    for (int i = 2; i < mFarBinEnd; ++i) {
        const uint32_t level = mAverage[i] / 10;
        if (level <= mFarThresholds[i]) continue;
        // Bins compete by their margin over their own threshold, not by level: level 45 in bin 6
        // (margin 25) beats level 50 in bin 2 (margin 17).
        const uint32_t margin = level - mFarThresholds[i];
        if (farBin < 0 || margin > farMargin) {
            farMargin = margin;
            farBin = i;
        }
    }
    // The margin is divided by ten again, so one below 10 scores 0 and reports nothing. Bin 2,
    // with threshold 33, needs an average of at least 430.
    const uint32_t farScore = farBin < 0 ? 0 : ScoreOf(farMargin);
    if (farScore != 0) {
        mResult.farScore = static_cast<uint8_t>(farScore);
        mResult.farBin = static_cast<uint8_t>(farBin);
        mResult.status = mResult.status == DETECTSTATUS_250M_NEAR ? DETECTSTATUS_250M_NEAR_FAR : DETECTSTATUS_250M_FAR;
    }

    // Stops this average from feeding into the next one; the history rows stay. A second Decide
    // without a Process in between finds no far target but repeats the near result, since mCurrent
    // is kept.
    std::memset(mAverage, 0, sizeof mAverage);
    if (result != nullptr) *result = mResult;
}
