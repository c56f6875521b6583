#pragma once
// The waveform chart's conversions between samples, plot columns and plot rows, guarded where
// the chart's formulas divide by a count that can be 0 (one sample per screen, a plot one
// pixel wide or high, an empty view range).
#include <algorithm>
#include <cmath>
#include <cstdint>

// round(x) (halves away from zero) clamped to lo..hi; NaN gives lo.
inline int64_t RoundClamped(double x, int64_t lo, int64_t hi) {
    if (!(x >= static_cast<double>(lo))) return lo;
    if (x >= static_cast<double>(hi)) return hi;
    return std::max(lo, std::min(hi, static_cast<int64_t>(std::round(x))));
}

// Samples in view at zoom z: trunc(N / z).
inline int64_t WaveVisibleSamples(int N, double z) {
    const double w = z > 0 ? std::trunc(N / z) : N;
    return w >= 1 ? (w < 1e15 ? static_cast<int64_t>(w) : int64_t{1000000000000000}) : 0;
}

// Samples per plot column: (W - 1) / (w - 1), 0 when either count is below 2.
inline double WaveSamplesPerPixel(int N, double z, int width) {
    const int64_t W = WaveVisibleSamples(N, z);
    return W > 1 && width > 1 ? static_cast<double>(W - 1) / (width - 1) : 0.0;
}

// Plot row of value v for view range a..b (top b): round(H (b - v) / (b - a)) in 0..H - 1; an
// empty range counts as span 1.
inline int WaveValueToY(double v, double a, double b, int H) {
    if (H <= 0) return 0;
    const double span = b - a != 0 ? b - a : 1.0;
    return static_cast<int>(RoundClamped(H * (b - v) / span, 0, H - 1));
}
