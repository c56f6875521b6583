#pragma once
// A scene in front of a chirp radar as the board would sample it: complex ADC samples (or range
// bins) of every receiver, frame by frame, for targets whose range and angle follow time. The
// scene is the truth a process filter's result is checked against: a person's track, breathing
// and heart rates, a presence.
//
// Each target adds a tone of its range bin (range / rangeResolution cycles over the chirp's
// samples) whose phase is the round trip (4 pi range / wavelength) plus the target's own phase,
// and, on receiver k, minus 2 pi k spacing sin(angle) / wavelength: receiver 0 leads for a
// positive angle. Moving targets thereby carry their Doppler; breathing and heart beat are small
// displacements along the line of sight. Noise is Gaussian, fixed by the seed and the sample's
// place, so Sample() and Planes() agree and a scene is the same on every run.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

struct SceneTarget {
    std::function<double(double)> range;  // metres, of the time in seconds
    std::function<double(double)> angle;  // radians, of the time in seconds; 0 on the boresight
    double amplitude = 1000.0;            // of the tone, in ADC counts (at 1 m with rangePower)
    double rangePower = 0.0;              // 2: amplitude / range^2, as a person's echo falls
    double phase = 0.0;                   // radians, the reflection's own phase
    double breathMm = 0.0;                // displacement amplitudes along the line of sight
    double breathPerMin = 0.0;
    double heartMm = 0.0;
    double heartPerMin = 0.0;

    // A reflector that does not move (furniture, a wall).
    static SceneTarget Fixed(double range, double angle, double amplitude, double phase = 0.0);
    // Transmitter-to-receiver leakage: the same strong tone near range 0 on every receiver.
    static SceneTarget Leakage(double amplitude, double range = 0.02, double phase = 0.5);
    // A person walking to and fro: range centre +- swing metres over periodS, at a fixed angle.
    static SceneTarget Walking(double centre, double swing, double periodS, double angle, double amplitude,
                               double rangePower = 2.0);
    // A person sitting still (2000 / range^2 counts) whose chest moves 1 mm with each breath and
    // 0.1 mm with each beat.
    static SceneTarget Breathing(double range, double angle, double breathPerMin, double heartPerMin);
};

// The room of the filters' scene tests: the board's leakage (6000), a cabinet (800 at 2.2 m) and
// a wall (1500 at 6 m); a test adds its person.
std::vector<SceneTarget> SceneRoom();
// The same room with a chair (700 at 1.2 m, 20 degrees to receiver 0's side) in it.
std::vector<SceneTarget> SceneFurnishedRoom();

struct SceneSettings {
    int samples = 256;               // per chirp; also the range FFT's size
    int chirps = 32;                 // per frame
    int receivers = 2;
    double rangeResolution = 0.1;    // metres per range bin
    double carrierHz = 24.25e9;      // the ramp's centre frequency
    double antennaSpacing = 0.00625; // metres between neighbouring receivers
    double samplesPerSecond = 1e6;
    double chirpPeriodS = 0.001;     // chirp start to chirp start
    double frameTimeS = 0.05;        // frame start to frame start
    // Radians each receiver's path adds to every echo (a board's uncalibrated phase); none if
    // shorter than the receivers.
    std::vector<double> receiverPhase;
    double noise = 0.0;              // standard deviation of I and of Q, ADC counts
    uint32_t seed = 1;
    // True: range bins (the DFT of the chirp without a window, a tone on a bin gives its
    // amplitude), as boards sending 1-D FFT data do; false: raw ADC samples.
    bool bins = false;
    // Chirp rows of a plane that carry chirps; the rows after stay 0 (no noise either), as the
    // decoder leaves them when transmitters take turns and each virtual receiver gets every Tx
    // count-th chirp (chirpPeriodS is then the time between that receiver's chirps). 0: all.
    int filledChirps = 0;
};

class RadarSceneAdc {
public:
    RadarSceneAdc(const SceneSettings& settings, std::vector<SceneTarget> targets);

    const SceneSettings& Settings() const { return mSettings; }
    const std::vector<SceneTarget>& Targets() const { return mTargets; }
    double Wavelength() const;
    // Seconds at the start of a chirp; frames count from 1.
    double Time(int frame, int chirp) const;
    // Seconds at the middle of a frame (where a frame's result is best compared).
    double FrameMiddle(int frame) const;

    // The planes of one frame: I and Q of each receiver (I0 Q0 I1 Q1 ...), chirps x samples each,
    // rounded and saturated to int16.
    std::vector<std::vector<int16_t>> Planes(int frame) const;
    // One sample (I, Q) of the same planes.
    std::pair<int16_t, int16_t> Sample(int frame, int rx, int chirp, int sample) const;

    // The chip record of this scene: samples, chirps, timing and ramp giving the range
    // resolution, the carrier and the data type (0 raw, 1 1-D FFT). The range FFT takes all
    // samples; the Doppler FFT size, gates and options are left to the caller.
    void ApplyTo(tagRADARPARAMETER* parameter) const;

private:
    struct Tone {
        double bin;
        double amplitude;
        double phase;  // at sample 0
    };
    int FilledChirps() const;
    std::vector<Tone> Tones(int frame, int rx, int chirp) const;
    std::pair<double, double> Value(const std::vector<Tone>& tones, int sample) const;
    double Noise(int frame, int rx, int chirp, int sample, int part) const;

    SceneSettings mSettings;
    std::vector<SceneTarget> mTargets;
};

}  // namespace zolt_test
