#pragma once
// Breath and heart estimation of the two-receiver host vital-sign filter, on 15 s windows of
// phase rates at 20 chunks per second: the waves of one receiver, the plausibility of the last
// second, and the rates from the products of both receivers' spectra. Plain functions over
// caller-owned arrays, so that they run without the filter's thread.
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

namespace vs0b {

constexpr int kWaveLength = 300;    // chunks in the window, and points of its spectrum
constexpr int kSpectrumBins = 150;  // spectrum bins used
constexpr int kEstimateCount = 60;
constexpr int kRangeIndexCount = 100;  // chunks of target positions kept
constexpr double kStartBreath = 15.0;
constexpr double kStartHeart = 70.0;

// Rate per minute that bin k of the 300-point spectrum stands for (k / 15 Hz).
double BinRate(int bin);

// The three filters over a motion signal of kWaveLength values, zero initial state.
void BreathWave(const double* motion, double* wave);
void HeartWave(const double* motion, double* wave);
void LowPass(const double* motion, double* out);

// |FFT| of kWaveLength values windowed by window: row and spectrum are the 1 x kWaveLength
// matrices the plan was made for; magnitude receives kWaveLength values.
void SpectrumMagnitude(const double* values, const double* window, CComplexMat& row, CComplexMat& spectrum,
                       CFFTW3Matrix& plan, double* magnitude);

// The last second's check: did the target stay put and does the breath wave look like breath?
struct Plausibility {
    bool plausible;
    int lastIndex;          // newest range index
    double previousIndex;   // mean of the last 20 range indices
    double breathMax;       // |largest of the breath wave's last 20 values|
    double breathVariance;  // their sample variance
};
// rangeIndex: kRangeIndexCount entries, oldest first; breathWave: kWaveLength values.
Plausibility CheckPlausibility(const int* rangeIndex, const double* breathWave, double rangeResolution);

// First bin of the largest breath product among bins 1..10.
int BreathPeak(const double* breathProduct);
// Product-weighted mean rate of the peak and its neighbours; NaN when the weights sum to zero
// (or anything is not finite), so that no estimate is made.
double BreathEstimate(const double* breathProduct, int peak);
// Heart spectrum 1 to 3 in place: the breath harmonics damped (0.7 on the 2nd and 3rd, 0.3 up
// to the 15th), the band edges tapered, then the harmonics in the second-harmonic band.
void DampBreathHarmonics(double* spectrum, int peak);
void TaperHeartBands(double* spectrum);
void DampSecondHarmonicBand(double* spectrum, int peak);
// Half the decibel-weighted mean rate around the strongest harmonic sum of the low-pass product;
// NaN when it has no finite value.
double HeartEstimate(const double* lowPassProduct, int peak);

// The estimates and the outputs made of them, oldest first; the newest outputs are the rates.
struct RateHistory {
    double breathEstimates[kEstimateCount];
    double breathOutputs[kEstimateCount];
    double heartEstimates[kEstimateCount];
    double heartOutputs[kEstimateCount];
};
void ResetRates(RateHistory& history);
double BreathRate(const RateHistory& history);
double HeartRate(const RateHistory& history);
// A restart reports no rate; the estimates stay.
void ClearRates(RateHistory& history);
// Appends the estimate and the output for this second: below 20 s the estimate itself, then the
// mean of the 5 newest (a breath mean of 5 or less is no breath). An estimate that is not finite
// is not kept and this second's output is 0.
void AppendBreath(RateHistory& history, double estimate, int detectSeconds);
void AppendHeart(RateHistory& history, double estimate, int detectSeconds);

}  // namespace vs0b
