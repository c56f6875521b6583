#pragma once
// Breath and heart estimation of the host vital-sign filter, on a 15 s window of range-bin
// phases at 20 chunks per second. Plain functions over caller-owned arrays, so that they run
// without the filter's thread.
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

namespace vs0a {

constexpr int kPhaseRows = 300;               // chunks in the phase window
constexpr int kMotionLength = kPhaseRows - 1;  // phase differences
constexpr int kEstimateCount = 60;
constexpr int kHeartBandBins = 36;  // spectrum bins 25 to 60
constexpr double kStartBreathEstimate = 15.0;
constexpr double kStartHeartEstimate = 70.0;

// Rate per minute that bin k of the 299-point breath spectrum stands for.
double BinRate(int bin);

// The motion signal: phase differences of the gate and its two neighbours, added. history is
// kPhaseRows rows of cols phases, oldest first; a neighbour outside 0..cols - 1 is clamped.
void MotionSignal(const double* history, int cols, int gate, double* motion);

// Breath and heart waves of a motion signal (kMotionLength values each).
void BreathWave(const double* motion, double* wave);
void HeartWave(const double* motion, double* wave);

// Whether more than 100 motion samples exceed 1.5 in magnitude (the person moved).
bool MotionTooStrong(const double* motion);

// Low-pass filtered, windowed motion through the 299-point FFT: row and spectrum are the 1 x 299
// matrices the plan was made for; magnitude receives kMotionLength values.
void BreathSpectrum(const double* motion, const double* window, CComplexMat& row, CComplexMat& spectrum,
                    CFFTW3Matrix& plan, double* magnitude);

// Whether the strongest of bins 0..59 is too weak to estimate from (below 1, or not a number).
bool SpectrumTooWeak(const double* magnitude);

// Bin of the breath peak: the first largest of bins 1..8, or 9 when bin 9 is larger still.
int BreathPeak(const double* magnitude);
// Weighted mean rate of the peak and its two neighbours (bin 1 counts as its own left one).
double BreathEstimate(const double* magnitude, int peak);
// Damps the breath's second and third harmonics and the bands near them, in place.
void DampBreathHarmonics(double* spectrum, int peak);
// Half the decibel-weighted mean rate around the strongest of the heart band's harmonic sums;
// spectrum is already damped.
double HeartEstimate(const double* spectrum);

// Drops the oldest estimate and appends value, unless value is not finite.
void AppendEstimate(double* estimates, double value);
// Mean of the middle 30 of the 60 estimates in ascending order.
double TrimmedMean(const double* estimates);
// The newest breath estimates jump from a steady low triple to a steady high one.
bool BreathJumped(const double* estimates);

}  // namespace vs0a
