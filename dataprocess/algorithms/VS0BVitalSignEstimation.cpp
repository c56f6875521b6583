/*
 * Estimates breath and heart rates from spectra whose bins lie 4 per minute apart, then smooths
 * them from second to second. Motion signals pass through the fixed filters and SpectrumMagnitude;
 * the rate functions then work on the spectra they are given. BreathPeak has to come first,
 * because its bin steers both BreathEstimate and the harmonic damping inside HeartEstimate. The
 * estimators return NaN when they have nothing usable, and AppendBreath and AppendHeart turn that
 * into an output of 0. All state lives in the caller's arrays and RateHistory.
 */
#include "dataprocess/algorithms/VS0BVitalSignEstimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dataprocess/math/IIRFilter.h"

namespace vs0b {
namespace {

struct IirTable {
    // Number of leading coefficients in use, 5 or 7 here; the remaining entries of b and a are
    // zero.
    int order;
    double b[7];
    double a[7];
    double gain;
};

const IirTable kBreathWave = {5,
                              {1, 0, -2, 0, 1},
                              {1, -3.543926344015114, 4.728592991264092, -2.822824764819922, 0.638196418261526},
                              0.0205};
const IirTable kHeartWave = {7,
                             {1, 0, -3, 0, 3, 0, -1},
                             {1, -4.663332797490738, 9.395291741059907, -10.474457166909653, 6.821115558881548,
                              -2.461193315803389, 0.385010362687355},
                             0.0087};
const IirTable kLowPass = {5,
                           {1, 4, 6, 4, 1},
                           {1, -0.547124978450359, 0.580792048866654, -0.121100564980978, 0.023598391099603},
                           0.058510306033433};

constexpr int kLastSecond = 20;
constexpr double kMovedMetres = 0.3;
constexpr double kBreathWaveLimit = 8.0;
// With 4 per minute to a bin, the search over bins 1 to 10 covers 4 to 40 breaths per minute.
constexpr int kBreathSearchLast = 10;
constexpr int kMeanFromSecond = 20;
constexpr int kMeanOf = 5;
constexpr double kNoBreathBelow = 5.0;
// Bins 12 to 29 are heart rates of 48 to 116 per minute; the second-harmonic bins 24 to 59 are 96
// to 236, halved again at the end.
constexpr int kFundamentalFirst = 12;
constexpr int kFundamentalBins = 18;
constexpr int kSecondHarmonicFirst = 24;
constexpr int kSecondHarmonicBins = 36;

// IIRFilter normalises its tables in place: it gets copies, never the constants.
void FilterScaled(const IirTable& table, const double* x, double* y) {
    double a[7];
    double b[7];
    std::memcpy(a, table.a, sizeof a);
    std::memcpy(b, table.b, sizeof b);
    IIRFilter(x, y, kWaveLength, a, b, table.order);
    for (int i = 0; i < kWaveLength; ++i) y[i] *= table.gain;
}

// Bins hP - 2 .. hP + 1 of one breath harmonic.
void ScaleHarmonic(double* spectrum, int harmonic, int peak, double factor) {
    const int centre = harmonic * peak;
    // Harmonic 3 of peak 4 scales bins 10 to 13. Repeated calls multiply, so a bin reached by two
    // harmonics is damped twice.
    for (int bin = centre - 2; bin <= centre + 1; ++bin)
        if (bin >= 0 && bin < kSpectrumBins) spectrum[bin] *= factor;
}

double Decibels(double v) { return 20 * std::log10(v); }

void Shift(double* values, double newest) {
    // Source and target overlap by all but one value, which memmove allows and memcpy does not.
    std::memmove(values, values + 1, sizeof(double) * (kEstimateCount - 1));
    values[kEstimateCount - 1] = newest;
}

double NewestMean(const double* values) {
    double sum = 0.0;
    for (int i = kEstimateCount - kMeanOf; i < kEstimateCount; ++i) sum += values[i];
    return sum / kMeanOf;
}

// Weighted mean of rates: NaN unless every part and the weight sum are usable.
double WeightedRate(const double* weights, const int* bins, int count) {
    double weighted = 0.0;
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        weighted += weights[i] * BinRate(bins[i]);
        total += weights[i];
    }
    // A zero sum must be caught before the division, and one infinite weight spoils both sums, so
    // either case becomes the NaN that callers test for.
    if (!std::isfinite(weighted) || !std::isfinite(total) || total == 0.0) return NAN;
    return weighted / total;
}

}  // namespace

double BinRate(int bin) { return bin * 0.06666666666666667 * 60; }

void BreathWave(const double* motion, double* wave) { FilterScaled(kBreathWave, motion, wave); }

void HeartWave(const double* motion, double* wave) { FilterScaled(kHeartWave, motion, wave); }

void LowPass(const double* motion, double* out) { FilterScaled(kLowPass, motion, out); }

void SpectrumMagnitude(const double* values, const double* window, CComplexMat& row, CComplexMat& spectrum,
                       CFFTW3Matrix& plan, double* magnitude) {
    tagComplex* cells = row.buffer.GetArray();
    // The window is applied to the row in place, so the row is refilled on each call, imaginary
    // parts included; values itself stays unchanged.
    for (int i = 0; i < kWaveLength; ++i) cells[i] = tagComplex{values[i], 0.0};
    row.ApplyRowWindow(window, kWaveLength);
    plan.ExecuteRowPlan();
    const tagComplex* out = spectrum.buffer.GetArray();
    for (int k = 0; k < kWaveLength; ++k) magnitude[k] = std::sqrt(out[k].re * out[k].re + out[k].im * out[k].im);
}

Plausibility CheckPlausibility(const int* rangeIndex, const double* breathWave, double rangeResolution) {
    Plausibility p{};
    double indexSum = 0.0;
    // Entries 80 to 99 of the 100 positions are averaged, the newest among them.
    for (int i = kRangeIndexCount - kLastSecond; i < kRangeIndexCount; ++i) indexSum += rangeIndex[i];
    p.previousIndex = indexSum / kLastSecond;
    p.lastIndex = rangeIndex[kRangeIndexCount - 1];

    const double* last = breathWave + kWaveLength - kLastSecond;
    const double largest = *std::max_element(last, last + kLastSecond);
    double sum = 0.0;
    for (int i = 0; i < kLastSecond; ++i) sum += last[i];
    const double mean = sum / kLastSecond;
    double squares = 0.0;
    for (int i = 0; i < kLastSecond; ++i) squares += (last[i] - mean) * (last[i] - mean);
    p.breathMax = std::fabs(largest);
    p.breathVariance = squares / (kLastSecond - 1);

    // Because the mean includes the newest index, a jump counts slightly less than its full size:
    // 19 indices of 50 and then 57 give a mean of 50.35, and at 0.05 m per bin the move is 0.3325
    // m, which is too much.
    const bool moved = std::fabs(p.lastIndex - p.previousIndex) * rangeResolution >= kMovedMetres;
    // A move of exactly 0.3 m fails, while a breathMax of exactly 8 passes. The variance is only
    // reported and has no say here.
    p.plausible = !moved && !(p.breathMax > kBreathWaveLimit);
    return p;
}

int BreathPeak(const double* pb) {
    int peak = 1;
    // The range 1 to 10 also guarantees that both neighbours of the peak exist for BreathEstimate
    // and that later divisions by peak are never by zero.
    for (int k = 2; k <= kBreathSearchLast; ++k)
        if (pb[k] > pb[peak]) peak = k;
    return peak;
}

double BreathEstimate(const double* pb, int peak) {
    // Products 2, 6 and 4 in bins 3, 4 and 5 with peak 4 give (2*12 + 6*16 + 4*20) / 12, about
    // 16.7 per minute.
    const double weights[] = {pb[peak], pb[peak - 1], pb[peak + 1]};
    const int bins[] = {peak, peak - 1, peak + 1};
    return WeightedRate(weights, bins, 3);
}

void DampBreathHarmonics(double* spectrum, int peak) {
    for (int h = 2; h <= 3; ++h) ScaleHarmonic(spectrum, h, peak, 0.7);
    // Comes on top of the 0.7 above: for peak 4, 15 / 4 is 3, so harmonics 2 and 3 end at 0.21.
    // From peak 8 on the loop does not run and 0.7 alone remains.
    for (int h = 2; h <= 15 / peak; ++h) ScaleHarmonic(spectrum, h, peak, 0.3);
}

void TaperHeartBands(double* spectrum) {
    const double low[] = {0.8, 0.82, 0.84, 0.86, 0.88};
    for (int j = 0; j < 5; ++j) spectrum[11 + j] *= low[j];
    const double high[] = {0.80, 0.81, 0.82, 0.83, 0.84, 0.85, 0.86, 0.87};
    for (int j = 0; j < 8; ++j) spectrum[24 + j] *= high[j];
}

void DampSecondHarmonicBand(double* spectrum, int peak) {
    // Rounded to the nearest harmonic of bin 24, while last is rounded down from bin 30: peak 7
    // gives harmonics 3 and 4, that is bins 19 to 22 and 26 to 29.
    const int first = static_cast<int>(24.0 / peak + 0.5);
    const int last = 30 / peak;
    for (int h = first; h <= last; ++h) ScaleHarmonic(spectrum, h, peak, 0.7);
}

double HeartEstimate(const double* lowPassProduct, int peak) {
    double spectrum[kSpectrumBins];
    // The damping works in place, so it runs on a copy and the caller's product survives.
    std::copy(lowPassProduct, lowPassProduct + kSpectrumBins, spectrum);
    DampBreathHarmonics(spectrum, peak);
    TaperHeartBands(spectrum);
    double fundamental[kFundamentalBins];
    // Read before DampSecondHarmonicBand, since bins 24 to 29 belong to both bands and that
    // damping is meant to reach the second-harmonic term alone.
    for (int j = 0; j < kFundamentalBins; ++j) fundamental[j] = Decibels(spectrum[kFundamentalFirst + j]);
    DampSecondHarmonicBand(spectrum, peak);
    double sums[kSecondHarmonicBins];
    // Two neighbouring harmonic bins share one fundamental: k = 6 and k = 7 pair bins 30 and 31
    // with bin 15.
    for (int k = 0; k < kSecondHarmonicBins; ++k)
        sums[k] = fundamental[k / 2] + Decibels(spectrum[kSecondHarmonicFirst + k]);
    int u = 0;
    for (int k = 1; k < kSecondHarmonicBins; ++k)
        if (sums[k] > sums[u]) u = k;
    // At either end of the band only two bins are left to average. For k = 22 with equal
    // neighbours, bin 46 is 184 per minute, halved to 92.
    const int first = std::max(u - 1, 0);
    const int last = std::min(u + 1, kSecondHarmonicBins - 1);
    int bins[3];
    for (int k = first; k <= last; ++k) bins[k - first] = kSecondHarmonicFirst + k;
    return 0.5 * WeightedRate(sums + first, bins, last - first + 1);
}

void ResetRates(RateHistory& history) {
    // Full histories need no count of valid entries: the getters and NewestMean can read the end
    // of the arrays at once.
    std::fill(std::begin(history.breathEstimates), std::end(history.breathEstimates), kStartBreath);
    std::fill(std::begin(history.breathOutputs), std::end(history.breathOutputs), kStartBreath);
    std::fill(std::begin(history.heartEstimates), std::end(history.heartEstimates), kStartHeart);
    std::fill(std::begin(history.heartOutputs), std::end(history.heartOutputs), kStartHeart);
}

double BreathRate(const RateHistory& history) { return history.breathOutputs[kEstimateCount - 1]; }

double HeartRate(const RateHistory& history) { return history.heartOutputs[kEstimateCount - 1]; }

void ClearRates(RateHistory& history) {
    history.breathOutputs[kEstimateCount - 1] = 0.0;
    history.heartOutputs[kEstimateCount - 1] = 0.0;
}

void AppendBreath(RateHistory& history, double estimate, int detectSeconds) {
    if (!std::isfinite(estimate)) {
        Shift(history.breathOutputs, 0.0);
        return;
    }
    // Stored before the mean is taken, so the mean includes this second's estimate.
    Shift(history.breathEstimates, estimate);
    double output = estimate;
    if (detectSeconds >= kMeanFromSecond) {
        output = NewestMean(history.breathEstimates);
        // Estimates of 4, 4, 4, 6 and 6 average 4.8 and are reported as 0, but stay in the
        // history. Before second 20 a low estimate is passed on as it is.
        if (output <= kNoBreathBelow) output = 0.0;
    }
    Shift(history.breathOutputs, output);
}

void AppendHeart(RateHistory& history, double estimate, int detectSeconds) {
    if (!std::isfinite(estimate)) {
        Shift(history.heartOutputs, 0.0);
        return;
    }
    Shift(history.heartEstimates, estimate);
    // The heart has no lower limit like the breath's; the mean goes out unchanged.
    Shift(history.heartOutputs, detectSeconds >= kMeanFromSecond ? NewestMean(history.heartEstimates) : estimate);
}

}  // namespace vs0b
