/*
 * Turns 12-byte vital-sign records and radar parameters into plain values, and a phase wave into
 * breath and heart waves. Unusable input becomes a fixed value instead of an error: 1 for the
 * record rate, 0 for a scale or a phase. The range resolution read with the scales is what the bin
 * conversion later takes as its divisor, and 0 there means no usable value.
 */
#include "dataprocess/filters/RadarVitalSignResult.h"

#include <cmath>

#include "common/base/DbgOutput.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "dataprocess/filters/RadarRecordFields.h"
#include "dataprocess/math/IIRFilter.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kMaxRecordsPerSecond = 2147483647.0;

constexpr int kBreathTaps = 5;
constexpr int kHeartTaps = 7;
// These are the taps of (1 - z^-2)^2 and sum to 0, so a constant phase offset has no steady share
// in the wave. The heart taps below are the cube of the same factor.
constexpr double kBreathB[kBreathTaps] = {1, 0, -2, 0, 1};
constexpr double kBreathA0A[kBreathTaps] = {1, -3.545176149409333, 4.730382424030191, -2.823032327684235,
                                            0.637854138346737};
constexpr double kBreathA0B[kBreathTaps] = {1, -3.543926344015114, 4.728592991264092, -2.822824764819922,
                                            0.638196418261526};
constexpr double kHeartB[kHeartTaps] = {1, 0, -3, 0, 3, 0, -1};
constexpr double kHeartA[kHeartTaps] = {1,
                                        -4.663332797490738,
                                        9.395291741059907,
                                        -10.474457166909653,
                                        6.821115558881548,
                                        -2.461193315803389,
                                        0.385010362687355};
constexpr double kBreathGain0A = 0.020533357026306;
constexpr double kBreathGain0B = 0.0205;
constexpr double kHeartGain = 0.0087;

// IIRFilter normalises its coefficients in place: every call filters with fresh copies.
void FilterWithGain(const double* x, double* y, const double* b, const double* a, int taps, double gain) {
    // Sized for the longer of the two filters, so taps must not exceed kHeartTaps.
    double bCopy[kHeartTaps];
    double aCopy[kHeartTaps];
    for (int i = 0; i < taps; ++i) {
        bCopy[i] = b[i];
        aCopy[i] = a[i];
    }
    // The a coefficients go before the b ones here, the reverse of this function's own order; both
    // are double pointers, so the compiler would not notice a swap.
    IIRFilter(x, y, RADAR_VS_WAVE_LENGTH, aCopy, bCopy, taps);
    for (int i = 0; i < RADAR_VS_WAVE_LENGTH; ++i) y[i] *= gain;
}

double UsableOrZero(double value, const char* what, const char* filterName) {
    if (std::isfinite(value) && value > 0.0) return value;
    DbgOutputA(3, "%s: %s %g is not usable, taken as 0\r\n", filterName, what, value);
    return 0.0;
}
}  // namespace

tagRADAR_VS_RESULT_RECORD RadarVitalSign_ReadRecord(const unsigned char* p) {
    tagRADAR_VS_RESULT_RECORD r;
    // Bytes 0 and 1 are not read; all 12 bytes from p must be readable.
    r.distanceCm = RadarRecord_ReadLE16Signed(p + 2);
    r.phase = RadarRecord_ReadLE32Signed(p + 4);
    r.breath = RadarRecord_ReadLE16Signed(p + 8);
    r.heart = RadarRecord_ReadLE16Signed(p + 10);
    return r;
}

int RadarVitalSign_RecordsPerSecond(double frameTimeUS) {
    // The negated comparison also catches NaN, which fails every ordered test.
    if (!(frameTimeUS > 0.0) || !std::isfinite(frameTimeUS)) return 1;
    const double n = std::round(1e6 / frameTimeUS);
    // A period of 50000 gives 20, but 3000000 gives 0.33, which rounds to 0 and is raised to 1.
    if (n < 1.0) return 1;
    // The clamp comes before the cast because converting a double beyond the int range is
    // undefined.
    if (n > kMaxRecordsPerSecond) return static_cast<int>(kMaxRecordsPerSecond);
    return static_cast<int>(n);
}

tagRADAR_VS_SCALES RadarVitalSign_ReadScales(const tagRADARPARAMETER* parameter, const char* filterName) {
    const tagRADAR_CHIPCONFIG_INFO& c = parameter->chipConfigInfo;
    const double carrier = c.waveType == RADAR_WAVE_CW ? c.idleFreq : (c.idleFreq + c.topFreq) / 2;
    // A carrier or antenna spacing of 0 makes this infinite, which UsableOrZero then turns into 0.
    const double scale =
        (3e8 / carrier) * 1000 / (parameter->calibrationInfo.antennaSpace * 2 * kPi);
    tagRADAR_VS_SCALES s;
    s.rangeResolution = UsableOrZero(GetRangeResolution(parameter), "range resolution", filterName);
    s.displacementScale = UsableOrZero(scale, "displacement scale", filterName);
    return s;
}

double RadarVitalSign_RangeBins(double distance, double rangeResolution) {
    return rangeResolution > 0.0 ? distance / rangeResolution : 0.0;
}

double RadarVitalSign_FoldPhase(double phase) {
    if (!std::isfinite(phase)) return 0.0;
    // For example 7.0 becomes 3.858 and then 0.717, while a value of exactly kPi stays as it is.
    while (std::fabs(phase) > kPi) {
        if (phase > 0)
            phase -= kPi;
        else
            phase += kPi;
    }
    return phase;
}

// Both filters read phase, so breath must not share its memory or the heart filter would run on
// filtered data. The sets differ only in the breath denominator and gain.
void RadarVitalSign_FilterWaves(eRADAR_VS_FILTER_SET set, const double* phase, double* breath, double* heart) {
    const bool is0A = set == RADAR_VS_FILTERS_0A;
    FilterWithGain(phase, breath, kBreathB, is0A ? kBreathA0A : kBreathA0B, kBreathTaps,
                   is0A ? kBreathGain0A : kBreathGain0B);
    FilterWithGain(phase, heart, kHeartB, kHeartA, kHeartTaps, kHeartGain);
}
