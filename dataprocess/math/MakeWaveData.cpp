/*
 * Fills an interleaved 16-bit buffer with a periodic waveform. The position in the period, i % p,
 * is turned into one scaled value that is copied to every channel of the frame. No phase is kept
 * between calls, so each call starts at position 0.
 */
#include "dataprocess/math/MakeWaveData.h"

#include <cmath>
#include <cstddef>

namespace {
constexpr double kPi = 3.141592653589793;

// The triangle overshoots full scale when the period is not a multiple of 4.
double Saturate(double v) { return v > 32767.0 ? 32767.0 : (v < -32767.0 ? -32767.0 : v); }

double Sample(int type, int f, int p, double s) {
    const double quarter = p / 4.0, half = p / 2.0;
    switch (type) {
        case 0:
            return s * std::sin(2.0 * kPi * f / p);
        case 1:
            return s * std::cos(2.0 * kPi * f / p);
        case 2:
            return f > p / 2 ? s : -s;
        // With p = 5 the quarter is 1.25, so f = 1 gives 1.2 * s, which passes 32767 at full
        // amplitude and is clamped.
        case 3:
            if (f < p / 4) return Saturate(s * f / quarter);
            if (f < p / 2) return Saturate(s * (half - f) / quarter);
            if (f < 3LL * p / 4) return Saturate(-s * (f - half) / quarter);
            return Saturate(-s * (p - f) / quarter);
        default:
            return s * (f - half) / p;
    }
}
}  // namespace

void MakeWaveData(int type, int frequency, double amplitude, int sampleCount, int channels, int sampleRate,
                  short* out) {
    if (type < 0 || type > 4 || out == nullptr || sampleCount <= 0 || channels <= 0 || frequency <= 0) return;
    // The division drops the remainder, so the pitch can come out higher than asked: 44100 / 1000
    // gives 44 samples, about 1002 Hz.
    const int p = sampleRate / frequency;
    if (p <= 0) return;
    double a = amplitude;
    if (!(a >= 0.01)) a = 0.01;  // NaN too
    if (a > 1.0) a = 1.0;
    const double s = a * 32767.0;
    for (int i = 0; i < sampleCount; ++i) {
        const short v = static_cast<short>(Sample(type, i % p, p, s));  // truncation toward zero
        short* frame = out + static_cast<ptrdiff_t>(i) * channels;
        for (int j = 0; j < channels; ++j) frame[j] = v;
    }
}
