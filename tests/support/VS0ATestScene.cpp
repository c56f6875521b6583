/*
 * Puts a known radar record and synthetic I/Q chunks in front of a vital-sign filter. SetUp copies
 * parts of the global gRadarParameter aside before Configure overwrites fields in them, and
 * TearDown copies them back for the next test. PersonChunk turns breathing and heartbeat into
 * carrier phase, chunk by chunk, and VS0ARig::Push hands the two planes to the rig's queue.
 */
#include "tests/support/VS0ATestScene.h"

#include <cmath>
#include <cstring>

namespace zolt_test {

void VS0AFixture::SetUp() {
    mChip = gRadarParameter.chipConfigInfo;
    mObjectDetect = gRadarParameter.objectDetectInfo;
    mBGRemove = gRadarParameter.bgRemoveInfo;
    mCalibration = gRadarParameter.calibrationInfo;
    mVitalSign = gRadarParameter.vitalSignInfo;
    mReplay = gRadarParameter.fileReplayMode;
    // Runs last, once the copies are taken; otherwise TearDown would put the test's values back.
    Configure(VS0ASetup{});
}

void VS0AFixture::TearDown() {
    gRadarParameter.chipConfigInfo = mChip;
    gRadarParameter.objectDetectInfo = mObjectDetect;
    gRadarParameter.bgRemoveInfo = mBGRemove;
    gRadarParameter.calibrationInfo = mCalibration;
    gRadarParameter.vitalSignInfo = mVitalSign;
    gRadarParameter.fileReplayMode = mReplay;
}

void VS0AFixture::Configure(const VS0ASetup& s) {
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.chipType = 0;
    chip.dataType = s.dataType;
    chip.chirpsPerSecond = s.chirpsPerSecond;
    chip.samplesPerChirp = s.samples;
    chip.rawSampleSize = s.rawSamples;
    chip._1DFFTCalcSize = s.fftSize;
    chip._1DFFTOutputCols = s.outCols;
    chip.samplesPerSecond = 1000000;
    chip.chirpUpTimeUS = 64;
    chip.chirpStartTimeUS = 0;
    chip.rawSampleOffset = 0;
    chip.rawSampleRate = 1;
    chip._1DFFTWinCoefEnable = 0;
    chip.waveType = 1;
    chip.idleFreq = 59.5e9;
    chip.topFreq = 60.5e9;
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.objectDetectInfo.rangeGateMin = s.gateMin;
    gRadarParameter.objectDetectInfo.rangeGateMax = s.gateMax;
    gRadarParameter.bgRemoveInfo.BGClusterRemoveEnable = 1;
    gRadarParameter.bgRemoveInfo.BGClusterAlpha = s.alpha;
    gRadarParameter.bgRemoveInfo.BGClusterBeta = s.beta;
    gRadarParameter.calibrationInfo.antennaSpace = 6.25;
}

void VS0ARig::Push(uint64_t frame, const VS0AChunk& chunk) {
    const int16_t* planes[] = {chunk.i.data(), chunk.q.data()};
    PushPlanes(frame, planes, 2, chunk.i.size());
}

VS0AChunk PersonChunk(const VS0ASetup& s, const VS0APerson& p, int chunk) {
    // A chunk is a twentieth of a second: 50 chirps at 1000 per second.
    const int chirps = s.chirpsPerSecond / 20;
    VS0AChunk c;
    c.i.assign(static_cast<size_t>(chirps) * s.samples, 0);
    c.q.assign(c.i.size(), 0);
    const double lambdaMm = 3e8 / 60e9 * 1000;
    for (int r = 0; r < chirps; ++r) {
        // Time runs on across chunks, so the motion joins without a jump: at 1000 chirps per
        // second, chunk 2, row 10 is (100 + 10) / 1000 = 0.11 s.
        const double t = (static_cast<double>(chunk) * chirps + r) / s.chirpsPerSecond;
        const double x = p.breathMm * std::sin(2 * M_PI * p.breathPerMin / 60 * t) +
                         p.heartMm * std::sin(2 * M_PI * p.heartPerMin / 60 * t);
        // The echo's path changes by twice the motion, hence 4 pi: with a wavelength of 5 mm, 1 mm
        // gives about 2.51 radians.
        const double phase = 4 * M_PI * x / lambdaMm;
        for (int b = p.bin - 1; b <= p.bin + 1; ++b) {
            // A person at the first or last bin keeps just the neighbour that exists.
            if (b < 0 || b >= s.samples) continue;
            const double a = b == p.bin ? p.amplitude : p.amplitude / 2;
            const size_t at = static_cast<size_t>(r) * s.samples + b;
            c.i[at] = static_cast<int16_t>(std::lround(a * std::cos(phase)));
            c.q[at] = static_cast<int16_t>(std::lround(a * std::sin(phase)));
        }
    }
    return c;
}

}  // namespace zolt_test
