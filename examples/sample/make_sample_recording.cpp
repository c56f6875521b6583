// Writes a small 1-D FFT recording of a made-up scene into a folder, with its configuration
// file, so that the replay example has something real to chew on: a wall at a fixed distance
// and a person walking towards the sensor and back across its field of view, breathing.
// Usage: make_sample_recording <folder> [frames]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/parameter/RadarDataRate.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/RadarStreamGenerator.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Reflector {
    double bin;        // range, in bins of the range spectrum
    double amplitude;  // peak magnitude in sensor counts
    double phase;      // carrier phase of the echo
    double sinAngle;   // direction: Rx columns half a wavelength apart see pi * sinAngle apart
};

// The person walks from bin 3 (next to the sensor) to bin 30 and back over the recording, from 20 degrees left to
// 20 degrees right; breathing moves the chest a few tenths of a millimetre (a small phase swing).
Reflector Person(int frame, int frames) {
    const double t = static_cast<double>(frame - 1) / std::max(frames - 1, 1);
    const double there = t < 0.5 ? 2.0 * t : 2.0 * (1.0 - t);
    const double breath = 0.6 * std::sin(2.0 * kPi * frame / 40.0);
    return {3.0 + 27.0 * there, 2400.0, 1.7 * frame + breath, std::sin((-20.0 + 40.0 * t) * kPi / 180.0)};
}

const Reflector kWall = {44.0, 1500.0, 0.4, 0.0};

// A range-spectrum main lobe: the echo spreads over the bins next to its true distance.
double Lobe(double offset) {
    if (std::fabs(offset) < 1e-9) return 1.0;
    if (std::fabs(offset) > 3.0) return 0.0;
    return std::sin(kPi * offset) / (kPi * offset) * (0.5 + 0.5 * std::cos(kPi * offset / 3.0));
}

// Small deterministic noise, so that every build writes the same recording.
int16_t Noise(uint32_t key) {
    key ^= key >> 16;
    key *= 0x7feb352dU;
    key ^= key >> 15;
    key *= 0x846ca68bU;
    key ^= key >> 16;
    return static_cast<int16_t>(static_cast<int>(key % 41) - 20);
}

int16_t Clamp16(double v) { return static_cast<int16_t>(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v)))); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [frames]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int frames = argc > 2 ? std::atoi(argv[2]) : 200;
    if (frames < 1) {
        std::fprintf(stderr, "frames must be positive\n");
        return 2;
    }

    zolt_test::RadarStreamSettings settings;
    settings.chipType = RADAR_CHIP_SENSOR_GEN1;
    settings.chipCount = 1;
    settings.rxChannelBit[0] = 3;  // two receivers
    settings.chirps = 32;
    settings.bins = 64;
    settings.dataType = RADAR_DATA_1DFFT;
    settings.sample = [frames](int frame, int, int rx, int slot, int bin) {
        const Reflector person = Person(frame, frames);
        double re = 0.0, im = 0.0;
        auto add = [&](const Reflector& r, double doppler) {
            const double a = r.amplitude * Lobe(bin - r.bin);
            const double phase = r.phase + doppler + kPi * r.sinAngle * rx;
            re += a * std::cos(phase);
            im += a * std::sin(phase);
        };
        // Walking adds a small phase step from chirp to chirp (Doppler); the wall stands still.
        add(person, 0.05 * slot);
        add(kWall, 0.0);
        const uint32_t key = static_cast<uint32_t>(((frame * 31 + slot) * 8 + rx) * 64 + bin);
        return zolt_test::RadarSampleIQ{Clamp16(re + Noise(key)), Clamp16(im + Noise(key ^ 0x5bd1e995U))};
    };

    const zolt_test::RadarStreamGenerator generator(settings);
    generator.WriteFolder(folder, frames, 2);

    // The generator's record plus derived timing, so that the frame period and the range
    // resolution are those of a real chirp set-up.
    tagRADARPARAMETER* record = new tagRADARPARAMETER();
    generator.ApplyTo(record);
    ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(record);
    // The two receivers give the horizontal angle.
    record->objectDetectInfo.horzAngleRxIndex[0] = 0;
    record->objectDetectInfo.horzAngleRxIndex[1] = 1;
    // No folder of this machine in the file: the sample is installed and copied elsewhere, and
    // whoever replays it names its folder (the replay example does).
    record->dataSaveInfo.dataPath[0] = '\0';
    const std::string configPath = folder + "/FILE_Radar_Config.ini";
    ZOLT_Interface_RadarParameter_SaveToFile(configPath.c_str(), record);
    std::printf("wrote %d frames of a walking person and a wall into %s (frame period %.0f us)\n", frames,
                folder.c_str(), record->chipConfigInfo.frameTimeUS);
    ZOLT_Interface_RadarParameter_Init(record);
    delete record;
    return 0;
}
