/*
 * Derives the size of a range bin and of a Doppler bin from chirp timing, sampling and FFT
 * settings. The range side places the FFT's samples on the up ramp, converts that stretch to swept
 * bandwidth and scales it to the FFT length; the velocity side divides the wavelength by twice the
 * observation time. Divisors are not checked here, so a caller tests the result and can ask
 * RangeResolutionFailedKey which setting to report.
 */
#include "dataprocess/algorithms/RadarResolution.h"

#include <cmath>
#include <cstdint>

namespace {
const double kSpeedOfLight = 3e8;

// Products of configuration integers in 64 bits: a large rate times a large size must not wrap.
double Product(int a, int b) { return static_cast<double>(static_cast<int64_t>(a) * b); }

double ClampToRamp(double sample, double upSamples) {
    if (sample < 0.0) return 0.0;
    if (sample > upSamples) return upSamples;
    return sample;
}
}  // namespace

double GetRangeResolution(const tagRADARPARAMETER* parameter) {
    const tagRADAR_CHIPCONFIG_INFO& c = parameter->chipConfigInfo;
    const double samplesPerUs = c.samplesPerSecond / 1e6;
    // Truncated in double: a huge ramp has no int to fit in, and every sane one gives the same.
    const double upSamples = std::trunc(samplesPerUs * c.chirpUpTimeUS);
    const double startSamples = std::trunc(samplesPerUs * c.chirpStartTimeUS);

    // Positions are counted in ramp samples: an offset of 300 with 200 samples before the ramp
    // starts at 100. A rawSampleRate of 2 with 256 samples then covers 512 of them.
    double winStart = c.rawSampleOffset - startSamples;
    double winEnd = winStart + Product(c.rawSampleRate, c.rawSampleSize);
    // Only the later Quillet generations can narrow the FFT to a sub-window.
    const bool quilletLater = c.chipType >= RADAR_CHIP_SENSOR_GEN2 && c.chipType <= RADAR_CHIP_SENSOR_GEN22;
    if (quilletLater && c._1DFFTWinCoefEnable != 0) {
        // The start has to move first, because the new end is measured from it.
        winStart += Product(c.rawSampleRate, c._1DFFTWinCoefStart);
        winEnd = winStart + Product(c.rawSampleRate, c._1DFFTWinCoefSize);
    }
    winStart = ClampToRamp(winStart, upSamples);
    winEnd = ClampToRamp(winEnd, upSamples);

    const double span = c.topFreq - c.idleFreq;
    const double startFreq = c.idleFreq + winStart / upSamples * span;
    const double endFreq = c.idleFreq + winEnd / upSamples * span;
    double bandwidth = std::fabs(endFreq - startFreq);
    // A flat sweep or empty window would otherwise divide by zero. NaN fails the comparison and
    // reaches the caller.
    if (bandwidth < 1.0) bandwidth = 1.0;
    // Example: 1 GHz gives 0.15 m; 512 ramp samples at rate 2 in a 512-point FFT halve that to
    // 0.075 m.
    return kSpeedOfLight / (2 * bandwidth) * (winEnd - winStart) / Product(c.rawSampleRate, c._1DFFTCalcSize);
}

double GetVelocityResolution(const tagRADARPARAMETER* parameter) {
    const tagRADAR_CHIPCONFIG_INFO& c = parameter->chipConfigInfo;
    int64_t txFactor;
    if (c.chipType == RADAR_CHIP_SENSOR_VORNV)
        txFactor = 3;  // Vorn V always cycles its three transmitters
    else if (parameter->ostrelConfigInfo.useOstrel != 0)
        txFactor = 4;
    else
        txFactor = c.TxUseTDM != 0 ? c.chipCount : 1;
    // The product stretches the interval between Doppler samples: 4 times 2 makes it eight chirp
    // periods.
    const double cycles = static_cast<double>(txFactor * c.DSRate);

    const double carrier = c.waveType == RADAR_WAVE_CW ? c.idleFreq : (c.idleFreq + c.topFreq) * 0.5;
    const double chirpPeriod = (c.chirpUpTimeUS + c.chirpStartTimeUS + c.chirpDownTimeUS + c.chirpStopTimeUS) / 1e6;
    return (kSpeedOfLight / carrier) / (chirpPeriod * cycles * Product(2, c._2DFFTCalcSize));
}

const char* RangeResolutionFailedKey(const tagRADARPARAMETER* parameter) {
    const tagRADAR_CHIPCONFIG_INFO& c = parameter->chipConfigInfo;
    if (c._1DFFTCalcSize <= 0) return "1DFFTCalcSize";
    if (c.rawSampleRate <= 0) return "rawSampleRate";
    if (c.rawSampleSize <= 0) return "rawSampleSize";
    if (c.samplesPerSecond <= 0) return "samplesPerSecond";
    return "chirpUpTimeUS";
}
