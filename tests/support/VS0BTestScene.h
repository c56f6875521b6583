#pragma once
// Shared setup of the two-receiver host vital-sign filter tests: the VS0A record (60 GHz, 0.15 m
// per bin) with the range gate count and the mean-based background, the filter under a pipeline
// root, and chunks of a breathing person seen by both receivers.
#include <cstdint>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0B.h"
#include "tests/support/VS0ATestScene.h"
#include "tests/support/VitalSignFilterRig.h"

namespace zolt_test {

struct VS0BSetup {
    int dataType = 1;  // 1dfft
    int chirpsPerSecond = 1000;
    int samples = 64;
    int rawSamples = 64;
    int fftSize = 64;
    int outCols = 64;
    int gateCount = 64;
    int gateMin = 5;
    int gateMax = 63;
    int bgRemove = 0;
    int bgUpdate = 0;
    int bgStaticMs = 2000;
    double mixCoef = 0.01;
    int rangeScale = 0;  // 1DFFTScaleEnable
};

class VS0BFixture : public VS0AFixture {
public:
    // Fills the sections of the record the filter reads (benchmarks call it too).
    static void Configure(const VS0BSetup& setup);

protected:
    void SetUp() override;
};

// Receiver 0 I, receiver 0 Q, receiver 1 I, receiver 1 Q; chirp-major (chirps x samples).
struct VS0BChunk {
    std::vector<int16_t> planes[4];
};

class VS0BRig : public VitalSignFilterRig<CRadarProcessFilter_AlgorithmVS0B> {
public:
    using VitalSignFilterRig::VitalSignFilterRig;
    void Push(uint64_t frame, const VS0BChunk& chunk);
};

// A person at bin (neighbours at half amplitude) breathing 1 mm and beating 0.05 mm at a 60 GHz
// carrier, 1-D FFT planes; receiver 1 sees the same motion rxOffset radians later.
struct VS0BPerson {
    double breathPerMin = 24;
    double heartPerMin = 72;
    int bin = 10;
    double amplitude = 1000;
    double breathMm = 1.0;
    double heartMm = 0.05;
    double rxOffset = 0.3;
};
VS0BChunk PersonChunk(const VS0BSetup& setup, const VS0BPerson& person, int chunk);

}  // namespace zolt_test
