// The scene generator against numpy: a target's tone falls on the bin of its range, the
// receivers differ by the arrival angle's phase and their paths, a moving target turns its phase
// from chirp to chirp by its Doppler, and range bins are the raw chirps' DFT over the size.
#include "tests/support/RadarSceneAdc.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PeerRun.h"

using namespace zolt_test;

namespace {

std::string PlaneBytes(const std::vector<std::vector<int16_t>>& planes) {
    std::string bytes;
    for (const std::vector<int16_t>& plane : planes)
        bytes.append(reinterpret_cast<const char*>(plane.data()), plane.size() * sizeof(int16_t));
    return bytes;
}

double Wrapped(double phase) { return std::remainder(phase, 2 * M_PI); }

TEST(RadarSceneAdc, ToneBinPhasesAndDopplerAsNumpyMeasuresThem) {
    constexpr double kDegree = M_PI / 180.0;
    SceneSettings s;
    s.receiverPhase = {0.0, 0.7};
    SceneTarget still = SceneTarget::Fixed(2.3, 20 * kDegree, 1000.0, 0.3);
    SceneTarget leaving;
    leaving.range = [](double t) { return 4.0 + 0.5 * t; };
    leaving.angle = [kDegree](double) { return -10 * kDegree; };
    leaving.amplitude = 500.0;
    const RadarSceneAdc raw(s, {still, leaving});
    s.bins = true;
    const RadarSceneAdc bins(s, {still, leaving});

    const PeerFile rawFile("scene_raw.bin", PlaneBytes(raw.Planes(1)));
    const PeerFile binsFile("scene_bins.bin", PlaneBytes(bins.Planes(1)));
    std::ostringstream script;
    script << "import numpy as np\n"
           << "def load(p):\n"
           << "    v = np.fromfile(p, dtype='<i2').astype(float).reshape(2, 2, 32, 256)\n"
           << "    return v[:, 0] + 1j * v[:, 1]\n"
           << "raw, bins = load('" << rawFile.Path() << "'), load('" << binsFile.Path() << "')\n"
           << "x = np.fft.fft(raw, axis=2)\n"
           << "m = np.abs(x[0, 0])\n"
           << "print(int(np.argmax(m[:30])), int(30 + np.argmax(m[30:128])))\n"
           << "print(np.angle(np.mean(x[0, :, 23] * np.conj(x[1, :, 23]))))\n"
           << "print(np.angle(np.mean(x[0, 1:, 40] * np.conj(x[0, :-1, 40]))))\n"
           << "print(np.max(np.abs(bins - x / 256)))\n";
    std::istringstream out(RunPythonPeer(script.str(), "scene_adc_check"));
    int stillBin = -1, leavingBin = -1;
    double crossPhase = 0, dopplerPhase = 0, binsError = 1e9;
    out >> stillBin >> leavingBin >> crossPhase >> dopplerPhase >> binsError;
    ASSERT_FALSE(out.fail());

    const double lambda = raw.Wavelength();
    EXPECT_EQ(stillBin, 23);
    EXPECT_EQ(leavingBin, 40);
    // Receiver 0 leads by the arrival phase; receiver 1's path adds 0.7 rad.
    EXPECT_NEAR(Wrapped(crossPhase - (2 * M_PI * s.antennaSpacing * std::sin(20 * kDegree) / lambda - 0.7)), 0.0, 0.02);
    // 0.5 m/s away: the round trip grows by 1 mm a chirp.
    EXPECT_NEAR(Wrapped(dopplerPhase - 4 * M_PI * 0.5 * s.chirpPeriodS / lambda), 0.0, 0.02);
    // Both rounded to counts.
    EXPECT_LT(binsError, 1.0);
}

}  // namespace
