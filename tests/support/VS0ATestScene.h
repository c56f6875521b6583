#pragma once
// Shared setup of the host vital-sign filter tests: the record of a 60 GHz board sending 50-chirp
// chunks of 64 range bins (or raw samples), a filter under a pipeline root with a recording
// listener, and chunks of a breathing person.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0A.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/ResultListenerFakes.h"
#include "tests/support/VitalSignFilterRig.h"

namespace zolt_test {

struct VS0ASetup {
    int dataType = 1;  // 1dfft
    int chirpsPerSecond = 1000;
    int samples = 64;
    int rawSamples = 64;
    int fftSize = 64;
    int outCols = 64;
    int gateMin = 5;
    int gateMax = 15;
    double alpha = 0.95;
    double beta = 0.9;
};

// Saves the sections of the record the filter reads and restores them after the test.
class VS0AFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // 59.5 to 60.5 GHz over 64 samples of 1 us: 0.15 m per bin; antennaSpace 6.25.
    static void Configure(const VS0ASetup& setup);

private:
    tagRADAR_CHIPCONFIG_INFO mChip{};
    tagRADAR_OBJECTDETECT_INFO mObjectDetect{};
    tagRADAR_BGREMOVE_INFO mBGRemove{};
    tagRADAR_CALIBRATION_INFO mCalibration{};
    tagRADAR_VITALSIGN_INFO mVitalSign{};
    int mReplay = 0;
};

// I and Q planes of one chunk, chirp-major (chirps x samples).
struct VS0AChunk {
    std::vector<int16_t> i, q;
};

// The filter under a started root, with a listener from the start unless told otherwise.
class VS0ARig : public VitalSignFilterRig<CRadarProcessFilter_AlgorithmVS0A> {
public:
    using VitalSignFilterRig::VitalSignFilterRig;
    void Push(uint64_t frame, const VS0AChunk& chunk);
};

// A person breathing (1 mm) and beating (0.05 mm) at the given rates per minute at bin (its two
// neighbours at half amplitude), 1-D FFT planes of amplitude 2000 at a 60 GHz carrier.
struct VS0APerson {
    double breathPerMin = 24;
    double heartPerMin = 72;
    int bin = 10;
    double amplitude = 2000;
    double breathMm = 1.0;
    double heartMm = 0.05;
};
VS0AChunk PersonChunk(const VS0ASetup& setup, const VS0APerson& person, int chunk);

}  // namespace zolt_test
