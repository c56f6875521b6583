/*
 * Builds synthetic I/Q planes from a list of targets. For each receiver and chirp, Tones evaluates
 * the targets at the chirp's start, Value sums their tones at one sample or bin, and Noise and
 * Saturate finish the cell. Planes and Sample share these steps, so one cell comes out the same
 * through either. The methods read only the settings and targets given to the constructor, so they
 * can be called in any order. ApplyTo puts the same settings into a parameter record, so that the
 * processing under test assumes this geometry and timing.
 */
#include "tests/support/RadarSceneAdc.h"

#include <algorithm>
#include <cmath>

namespace zolt_test {

namespace {
// Rounded, but used for both the wavelength and the ramp bandwidth, so the phases and the record
// of ApplyTo agree.
constexpr double kSpeedOfLight = 3e8;

// The SplitMix64 step: unsigned wraparound is intended, and neighbouring inputs give unrelated
// outputs, which lets Noise hash small integers.
uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// In (0, 1]: the logarithm of Box-Muller never sees 0.
double Uniform(uint64_t bits) { return (static_cast<double>(bits >> 11) + 1.0) / 9007199254740992.0; }

// Clamping comes before the cast so that 40000.0 becomes 32767 instead of wrapping; lround takes
// halves away from zero.
int16_t Saturate(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }
}  // namespace

// The lambdas capture by value, so the target does not depend on the caller's variables.
// rangePower stays 0, so the amplitude is used as given.
SceneTarget SceneTarget::Fixed(double range, double angle, double amplitude, double phase) {
    SceneTarget t;
    t.range = [range](double) { return range; };
    t.angle = [angle](double) { return angle; };
    t.amplitude = amplitude;
    t.phase = phase;
    return t;
}

SceneTarget SceneTarget::Leakage(double amplitude, double range, double phase) {
    return Fixed(range, 0.0, amplitude, phase);
}

// Starts at the centre at time 0. With centre 3, swing 1 and periodS 8 the range is 4 m at 2 s and
// 2 m at 6 s; periodS must not be 0.
SceneTarget SceneTarget::Walking(double centre, double swing, double periodS, double angle, double amplitude,
                                 double rangePower) {
    SceneTarget t;
    t.range = [=](double s) { return centre + swing * std::sin(2 * M_PI * s / periodS); };
    t.angle = [angle](double) { return angle; };
    t.amplitude = amplitude;
    t.rangePower = rangePower;
    return t;
}

SceneTarget SceneTarget::Breathing(double range, double angle, double breathPerMin, double heartPerMin) {
    // The falloff with range is worked out once here, as the range is fixed: 2 m gives 500 counts.
    // The range must not be 0.
    SceneTarget t = Fixed(range, angle, 2000 / (range * range));
    t.breathMm = 1.0;
    t.breathPerMin = breathPerMin;
    t.heartMm = 0.1;
    t.heartPerMin = heartPerMin;
    return t;
}

RadarSceneAdc::RadarSceneAdc(const SceneSettings& settings, std::vector<SceneTarget> targets)
    : mSettings(settings), mTargets(std::move(targets)) {}

double RadarSceneAdc::Wavelength() const { return kSpeedOfLight / mSettings.carrierHz; }

// Frame 1, chirp 0 is time 0; with the default settings frame 2, chirp 3 starts at 0.053 s.
double RadarSceneAdc::Time(int frame, int chirp) const {
    return (frame - 1) * mSettings.frameTimeS + chirp * mSettings.chirpPeriodS;
}

// Half of the chirps' span, not of frameTimeS: by default frame 1 gives 0.016 s, not 0.025 s.
double RadarSceneAdc::FrameMiddle(int frame) const { return Time(frame, 0) + 0.5 * mSettings.chirps * mSettings.chirpPeriodS; }

// Range and angle are taken once per chirp and held over its samples, so motion shows only from
// chirp to chirp.
std::vector<RadarSceneAdc::Tone> RadarSceneAdc::Tones(int frame, int rx, int chirp) const {
    const double t = Time(frame, chirp);
    const double lambda = Wavelength();
    const double path = static_cast<size_t>(rx) < mSettings.receiverPhase.size() ? mSettings.receiverPhase[rx] : 0.0;
    std::vector<Tone> tones;
    tones.reserve(mTargets.size());
    for (const SceneTarget& target : mTargets) {
        const double range = target.range(t);
        // Millimetres become metres and rates per minute become cycles per second.
        const double motion = 1e-3 * (target.breathMm * std::sin(2 * M_PI * target.breathPerMin / 60.0 * t) +
                                      target.heartMm * std::sin(2 * M_PI * target.heartPerMin / 60.0 * t));
        // The floor of 1 mm keeps the power finite when a moving target reaches or passes range 0.
        const double amplitude =
            target.rangePower != 0.0 ? target.amplitude / std::pow(std::max(range, 1e-3), target.rangePower)
                                     : target.amplitude;
        const double arrival = 2 * M_PI * rx * mSettings.antennaSpacing * std::sin(target.angle(t)) / lambda;
        // Half a wavelength of movement turns the phase by a full circle; at 24.25 GHz a 1 mm
        // breath swings it by about 1.02 rad.
        const double phase = 4 * M_PI * (range + motion) / lambda + target.phase - arrival + path;
        // The small motion goes into the phase alone; 1 mm would be only 0.01 of a 0.1 m bin.
        tones.push_back(Tone{range / mSettings.rangeResolution, amplitude, phase});
    }
    return tones;
}

std::pair<double, double> RadarSceneAdc::Value(const std::vector<Tone>& tones, int sample) const {
    const double n = mSettings.samples;
    double re = 0.0, im = 0.0;
    for (const Tone& tone : tones) {
        if (!mSettings.bins) {
            const double ph = 2 * M_PI * tone.bin * sample / n + tone.phase;
            re += tone.amplitude * std::cos(ph);
            im += tone.amplitude * std::sin(ph);
            continue;
        }
        // The unwindowed DFT of the tone at this bin, divided by the size (a Dirichlet kernel).
        const double x = tone.bin - sample;
        const double den = n * std::sin(M_PI * x / n);
        // Where x is a multiple of n, both sines vanish, so the limit of their ratio is used: 1 at
        // x = 0. Halfway between two bins of 256 the gain is about 0.64.
        const double gain = std::fabs(den) > 1e-9 ? std::sin(M_PI * x) / den : std::cos(M_PI * x) / std::cos(M_PI * x / n);
        const double ph = tone.phase + M_PI * x * (n - 1) / n;
        re += tone.amplitude * gain * std::cos(ph);
        im += tone.amplitude * gain * std::sin(ph);
    }
    return {re, im};
}

double RadarSceneAdc::Noise(int frame, int rx, int chirp, int sample, int part) const {
    if (mSettings.noise <= 0.0) return 0.0;
    uint64_t key = SplitMix(mSettings.seed);
    for (int v : {frame, rx, chirp, sample}) key = SplitMix(key ^ static_cast<uint32_t>(v));
    const double u1 = Uniform(SplitMix(key));
    const double u2 = Uniform(SplitMix(key + 1));
    const double radius = std::sqrt(-2.0 * std::log(u1));
    return mSettings.noise * radius * (part == 0 ? std::cos(2 * M_PI * u2) : std::sin(2 * M_PI * u2));
}

// Each plane is row by row, chirp then sample. Planes start zeroed, so rows from FilledChirps() on
// stay 0.
std::vector<std::vector<int16_t>> RadarSceneAdc::Planes(int frame) const {
    const SceneSettings& s = mSettings;
    const size_t cells = static_cast<size_t>(s.chirps) * static_cast<size_t>(s.samples);
    std::vector<std::vector<int16_t>> planes(static_cast<size_t>(2 * s.receivers), std::vector<int16_t>(cells));
    for (int rx = 0; rx < s.receivers; ++rx)
        for (int chirp = 0; chirp < FilledChirps(); ++chirp) {
            const std::vector<Tone> tones = Tones(frame, rx, chirp);
            for (int k = 0; k < s.samples; ++k) {
                const std::pair<double, double> v = Value(tones, k);
                const size_t at = static_cast<size_t>(chirp) * static_cast<size_t>(s.samples) + static_cast<size_t>(k);
                planes[static_cast<size_t>(2 * rx)][at] = Saturate(v.first + Noise(frame, rx, chirp, k, 0));
                planes[static_cast<size_t>(2 * rx + 1)][at] = Saturate(v.second + Noise(frame, rx, chirp, k, 1));
            }
        }
    return planes;
}

std::pair<int16_t, int16_t> RadarSceneAdc::Sample(int frame, int rx, int chirp, int sample) const {
    // Matches the untouched rows of Planes, which get no noise either.
    if (chirp >= FilledChirps()) return {0, 0};
    const std::pair<double, double> v = Value(Tones(frame, rx, chirp), sample);
    return {Saturate(v.first + Noise(frame, rx, chirp, sample, 0)),
            Saturate(v.second + Noise(frame, rx, chirp, sample, 1))};
}

int RadarSceneAdc::FilledChirps() const {
    return mSettings.filledChirps > 0 ? std::min(mSettings.filledChirps, mSettings.chirps) : mSettings.chirps;
}

// Sets only the fields below and does not initialise the record, so the caller's other values
// remain.
void RadarSceneAdc::ApplyTo(tagRADARPARAMETER* parameter) const {
    const SceneSettings& s = mSettings;
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    chip.dataType = s.bins ? RADAR_DATA_1DFFT : RADAR_DATA_RAW;
    chip.samplesPerChirp = s.samples;
    chip.rawSampleSize = s.samples;
    chip.rawSampleRate = 1;
    chip.rawSampleOffset = 0;
    chip._1DFFTCalcSize = s.samples;
    chip._1DFFTWinCoefEnable = 0;
    chip.chirpsPerFrame = s.chirps;
    chip.samplesPerSecond = static_cast<int>(std::lround(s.samplesPerSecond));
    // The ramp holds exactly the samples, so its whole bandwidth spans them.
    const double upUs = s.samples / s.samplesPerSecond * 1e6;
    chip.chirpStartTimeUS = 0;
    chip.chirpUpTimeUS = upUs;
    // The rest of the chirp period: 256 samples at 1 MHz rise for 256 us and leave 744 us of a 1
    // ms period. A ramp longer than the period gives 0.
    chip.chirpDownTimeUS = std::max(s.chirpPeriodS * 1e6 - upUs, 0.0);
    chip.chirpStopTimeUS = 0;
    // A resolution of 0.1 m needs 1.5 GHz, so a 24.25 GHz carrier gives a ramp from 23.5 to 25
    // GHz.
    const double bandwidth = kSpeedOfLight / (2 * s.rangeResolution);
    chip.waveType = RADAR_WAVE_SAW_CW;
    chip.idleFreq = s.carrierHz - bandwidth / 2;
    chip.topFreq = s.carrierHz + bandwidth / 2;
    chip.frameTimeUS = s.frameTimeS * 1e6;
    // Averaged over the whole frame time, pauses included: 32 chirps in 0.05 s give 640, not the
    // 1000 of the chirp period.
    chip.chirpsPerSecond = static_cast<int>(std::lround(s.chirps / s.frameTimeS));
    chip.DSRate = 1;
    // The record takes millimetres: 0.00625 m becomes 6.25.
    parameter->calibrationInfo.antennaSpace = s.antennaSpacing * 1000.0;
}

std::vector<SceneTarget> SceneRoom() {
    return {SceneTarget::Leakage(6000), SceneTarget::Fixed(2.2, -0.5, 800), SceneTarget::Fixed(6.0, 0.1, 1500)};
}

// The chair is appended last, so the targets of SceneRoom keep their indexes.
std::vector<SceneTarget> SceneFurnishedRoom() {
    std::vector<SceneTarget> room = SceneRoom();
    room.push_back(SceneTarget::Fixed(1.2, 20 * M_PI / 180, 700, 0.9));
    return room;
}

}  // namespace zolt_test
