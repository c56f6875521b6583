/*
 * Estimates breathing and heart rates from the phase history around a range gate. MotionSignal
 * makes a series of phase steps, which the wave functions filter into waveforms and BreathSpectrum
 * turns into magnitudes; BreathPeak and BreathEstimate read the breathing rate from those.
 * DampBreathHarmonics weakens bins that HeartEstimate scores, so it has an effect only when it
 * runs before it on the same spectrum. AppendEstimate keeps a sliding window of results, which
 * TrimmedMean smooths and BreathJumped checks for a sudden rise. The caller owns all arrays, and
 * their lengths are fixed by shared constants.
 */
#include "dataprocess/algorithms/VS0AVitalSignEstimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dataprocess/math/IIRFilter.h"
#include "dataprocess/math/PhaseUnwrap.h"

namespace vs0a {
namespace {

// order is the number of coefficients in use, 5 or 7; the unused tail is zero. Filter leaves gain
// out, so its callers have to apply it.
struct IirTable {
    int order;
    double b[7];
    double a[7];
    double gain;
};

const IirTable kBreathWave = {5,
                              {1, 0, -2, 0, 1},
                              {1, -3.545176149409333, 4.730382424030191, -2.823032327684235, 0.637854138346737},
                              0.020533357026306};
const IirTable kHeartWave = {7,
                             {1, 0, -3, 0, 3, 0, -1},
                             {1, -4.663332797490738, 9.395291741059907, -10.474457166909653, 6.821115558881548,
                              -2.461193315803389, 0.385010362687355},
                             0.0087};
const IirTable kBreathLowPass = {5,
                                 {1, 4, 6, 4, 1},
                                 {1, -1.360886909083341, 1.077076648353222, -0.385433672539133, 0.059488647154421},
                                 0.0244};

const double kHeartWeights[kHeartBandBins] = {0.8,  0.82, 0.84, 0.86, 0.88, 0.9,  0.92, 0.94, 0.96,
                                              0.98, 1.0,  1.0,  1.0,  1.0,  1.0,  1.0,  0.98, 0.96,
                                              0.94, 0.92, 0.9,  0.88, 0.86, 0.84, 0.82, 0.8,  0.78,
                                              0.76, 0.74, 0.72, 0.7,  0.69, 0.68, 0.66, 0.64, 0.62};

// Bin 25 is 100 per minute, because HeartEstimate searches the second harmonic. Its fundamental
// lies at half the bin number, rounded up, hence the start at 13.
constexpr int kHeartBandFirst = 25;
constexpr int kFundamentalFirst = 13;
constexpr int kStrengthBins = 60;
constexpr int kMotionLimitCount = 100;
constexpr double kMotionLimit = 1.5;

// IIRFilter normalises its tables in place: it gets copies, never the constants.
void Filter(const IirTable& table, const double* x, double* y) {
    double a[7];
    double b[7];
    std::memcpy(a, table.a, sizeof a);
    std::memcpy(b, table.b, sizeof b);
    IIRFilter(x, y, kMotionLength, a, b, table.order);
}

void FilterScaled(const IirTable& table, const double* x, double* y) {
    Filter(table, x, y);
    for (int i = 0; i < kMotionLength; ++i) y[i] *= table.gain;
}

// At the first or last column a neighbour is clamped back onto the gate, which then counts twice.
// Unwrapping must precede the differences, or a phase wrap would look like a large movement.
// kPhaseRows must exceed kMotionLength, as each step reads the next row.
void AddDifferences(const double* history, int cols, int bin, double* motion) {
    bin = std::clamp(bin, 0, cols - 1);
    double column[kPhaseRows];
    for (int r = 0; r < kPhaseRows; ++r) column[r] = history[static_cast<size_t>(r) * cols + bin];
    PhaseUnwrap(column, column, kPhaseRows, false);
    for (int i = 0; i < kMotionLength; ++i) motion[i] += column[i + 1] - column[i];
}

void Scale(double* spectrum, int bin, double factor) { spectrum[bin] *= factor; }

// Touches two bins on either side, so centre must be at least 2; the smallest breathing peak, 1,
// gives centre 3.
void DampAround(double* spectrum, int centre) {
    Scale(spectrum, centre, 0.7);
    for (int offset : {-2, -1, 1, 2}) Scale(spectrum, centre + offset, 0.9);
}

// Ascending, with anything that is not a number last: a strict weak order for any input.
bool TotalLess(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

double TripleMean(const double* v) { return (v[0] + v[1] + v[2]) / 3.0; }

// Divides by n - 1 = 2, the sample deviation: 4, 8, 12 have mean 8 and squares summing to 32,
// which gives 4.
double TripleDeviation(const double* v) {
    const double mean = TripleMean(v);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) sum += (v[i] - mean) * (v[i] - mean);
    return std::sqrt(sum / 2.0);
}

}  // namespace

// One bin is 4 per minute, so bin 18 reads 72.
double BinRate(int bin) { return bin * 0.06666666666666667 * 60; }

// The three bins are summed, not averaged, so limits on the signal apply to the sum. Without
// columns the signal is all zeros.
void MotionSignal(const double* history, int cols, int gate, double* motion) {
    std::fill(motion, motion + kMotionLength, 0.0);
    if (cols <= 0) return;
    for (int bin : {gate, gate - 1, gate + 1}) AddDifferences(history, cols, bin, motion);
}

void BreathWave(const double* motion, double* wave) { FilterScaled(kBreathWave, motion, wave); }

void HeartWave(const double* motion, double* wave) { FilterScaled(kHeartWave, motion, wave); }

// Short jolts are tolerated: 100 samples beyond the limit still pass, 101 do not.
bool MotionTooStrong(const double* motion) {
    const auto strong = std::count_if(motion, motion + kMotionLength, [](double v) { return std::fabs(v) > kMotionLimit; });
    return strong > kMotionLimitCount;
}

// The plan must already be tied to row as input and spectrum as output, since its execution takes
// no arguments. The contents of row are overwritten.
void BreathSpectrum(const double* motion, const double* window, CComplexMat& row, CComplexMat& spectrum,
                    CFFTW3Matrix& plan, double* magnitude) {
    double lowPassed[kMotionLength];
    Filter(kBreathLowPass, motion, lowPassed);
    tagComplex* cells = row.buffer.GetArray();
    for (int i = 0; i < kMotionLength; ++i) cells[i] = tagComplex{window[i] * kBreathLowPass.gain * lowPassed[i], 0.0};
    plan.ExecuteRowPlan();
    const tagComplex* out = spectrum.buffer.GetArray();
    for (int k = 0; k < kMotionLength; ++k) magnitude[k] = std::sqrt(out[k].re * out[k].re + out[k].im * out[k].im);
}

// Weak means that the strongest of the first 60 bins is below 1, where log10 turns negative. The
// negated comparison makes a NaN maximum count as weak.
bool SpectrumTooWeak(const double* magnitude) {
    const double strongest = *std::max_element(magnitude, magnitude + kStrengthBins);
    return !(std::log10(strongest) >= 0.0);
}

// Searches bins 1 to 9, which is 4 to 36 per minute, leaving out the constant part in bin 0. The
// lower bin wins a tie.
int BreathPeak(const double* magnitude) {
    int peak = 1;
    for (int k = 2; k <= 8; ++k)
        if (magnitude[k] > magnitude[peak]) peak = k;
    if (magnitude[9] > magnitude[peak]) peak = 9;
    return peak;
}

// Magnitude-weighted mean of the peak and its neighbours: weights 1, 4, 3 on bins 3, 4, 5 give 136
// / 8 = 17 per minute. At peak 1 the left neighbour is bin 1 again, which keeps bin 0 out.
double BreathEstimate(const double* m, int peak) {
    const int left = peak == 1 ? 1 : peak - 1;
    const int right = peak + 1;
    return (m[peak] * BinRate(peak) + m[left] * BinRate(left) + m[right] * BinRate(right)) /
           (m[peak] + m[left] + m[right]);
}

// Factors multiply where the ranges overlap: for peak 6, bin 13 is scaled by 0.7 and then 0.84,
// together 0.588.
void DampBreathHarmonics(double* spectrum, int peak) {
    DampAround(spectrum, 2 * peak + 1);
    DampAround(spectrum, 3 * peak + 1);
    for (int j = 0; j <= 4; ++j) Scale(spectrum, 12 + j, 0.8 + 0.04 * j);
    for (int j = 0; j <= 7; ++j) Scale(spectrum, kHeartBandFirst + j, 0.84 + 0.02 * j);
}

double HeartEstimate(const double* h) {
    double e[kHeartBandBins];
    // Adding the decibels of a harmonic and its fundamental multiplies their magnitudes, so a bin
    // scores high only when both are strong.
    for (int k = 0; k < kHeartBandBins; ++k)
        e[k] = 20 * std::log10(h[kHeartBandFirst + k] * kHeartWeights[k]) + 20 * std::log10(h[kFundamentalFirst + k / 2]);
    int u = 0;
    for (int k = 1; k < kHeartBandBins; ++k)
        if (e[k] > e[u]) u = k;
    const int first = std::max(u - 1, 0);
    const int last = std::min(u + 1, kHeartBandBins - 1);
    double weighted = 0.0;
    double weights = 0.0;
    for (int k = first; k <= last; ++k) {
        weighted += e[k] * BinRate(kHeartBandFirst + k);
        weights += e[k];
    }
    // Halving turns the harmonic's rate into the heart rate: a result centred on bin 36 is 144,
    // hence 72 per minute.
    return 0.5 * (weighted / weights);
}

// The oldest value is first and the newest last. A non-finite value leaves the window unchanged.
void AppendEstimate(double* estimates, double value) {
    if (!std::isfinite(value)) return;
    std::memmove(estimates, estimates + 1, sizeof(double) * (kEstimateCount - 1));
    estimates[kEstimateCount - 1] = value;
}

// Averages ranks 16 to 45, so outliers at both ends drop out. Sorting a copy preserves the time
// order that AppendEstimate and BreathJumped need.
double TrimmedMean(const double* estimates) {
    double sorted[kEstimateCount];
    std::copy(estimates, estimates + kEstimateCount, sorted);
    std::sort(sorted, sorted + kEstimateCount, TotalLess);
    double sum = 0.0;
    for (int i = 15; i < 45; ++i) sum += sorted[i];
    return sum / 30;
}

// Compares the last three estimates with the three before, for upward jumps only. Example: 8, 9, 8
// followed by 24, 25, 24 steps by 16 between steady means of about 8.3 and 24.3, which counts as a
// jump.
bool BreathJumped(const double* estimates) {
    const double* before = estimates + kEstimateCount - 6;
    const double* after = estimates + kEstimateCount - 3;
    return std::fabs(before[2] - after[0]) > 15 && TripleMean(before) < 10 && TripleMean(after) > 20 &&
           TripleDeviation(before) < 10 && TripleDeviation(after) < 10;
}

}  // namespace vs0a
