/*
 * Extends the VS0A record and person to two receivers. Configure runs the VS0A one first, then
 * adds the gate count, the range scaling and the background fields; they lie in sections that
 * VS0AFixture saves, so its TearDown restores them too. PersonChunk fills four planes, which
 * VS0BRig::Push queues in the same order.
 */
#include "tests/support/VS0BTestScene.h"

#include <cmath>

namespace zolt_test {

void VS0BFixture::SetUp() {
    VS0AFixture::SetUp();
    Configure(VS0BSetup{});
}

void VS0BFixture::Configure(const VS0BSetup& s) {
    // Alpha and beta are not copied, so they keep VS0ASetup's defaults of 0.95 and 0.9.
    VS0ASetup base;
    base.dataType = s.dataType;
    base.chirpsPerSecond = s.chirpsPerSecond;
    base.samples = s.samples;
    base.rawSamples = s.rawSamples;
    base.fftSize = s.fftSize;
    base.outCols = s.outCols;
    base.gateMin = s.gateMin;
    base.gateMax = s.gateMax;
    VS0AFixture::Configure(base);
    gRadarParameter.objectDetectInfo.rangeGateCount = s.gateCount;
    gRadarParameter.chipConfigInfo._1DFFTScaleEnable = s.rangeScale;
    tagRADAR_BGREMOVE_INFO& bg = gRadarParameter.bgRemoveInfo;
    bg.BGRemoveEnable = s.bgRemove;
    bg.BGUpdateEnable = s.bgUpdate;
    bg.BGStaticTimeMS = s.bgStaticMs;
    bg.BGMixCoef = s.mixCoef;
}

void VS0BRig::Push(uint64_t frame, const VS0BChunk& chunk) {
    const int16_t* planes[4];
    for (int p = 0; p < 4; ++p) planes[p] = chunk.planes[p].data();
    // The count comes from plane 0, and PushPlanes copies that many samples from each, so all four
    // must be equally long.
    PushPlanes(frame, planes, 4, chunk.planes[0].size());
}

VS0BChunk PersonChunk(const VS0BSetup& s, const VS0BPerson& p, int chunk) {
    const int chirps = s.chirpsPerSecond / 20;
    VS0BChunk c;
    for (std::vector<int16_t>& plane : c.planes) plane.assign(static_cast<size_t>(chirps) * s.samples, 0);
    const double lambdaMm = 3e8 / 60e9 * 1000;
    for (int r = 0; r < chirps; ++r) {
        const double t = (static_cast<double>(chunk) * chirps + r) / s.chirpsPerSecond;
        const double x = p.breathMm * std::sin(2 * M_PI * p.breathPerMin / 60 * t) +
                         p.heartMm * std::sin(2 * M_PI * p.heartPerMin / 60 * t);
        for (int rx = 0; rx < 2; ++rx) {
            const double phase = 4 * M_PI * x / lambdaMm + rx * p.rxOffset;
            for (int b = p.bin - 1; b <= p.bin + 1; ++b) {
                if (b < 0 || b >= s.samples) continue;
                const double a = b == p.bin ? p.amplitude : p.amplitude / 2;
                const size_t at = static_cast<size_t>(r) * s.samples + b;
                // Receiver rx owns planes 2 * rx (I) and 2 * rx + 1 (Q): receiver 1 writes planes
                // 2 and 3.
                c.planes[2 * rx][at] = static_cast<int16_t>(std::lround(a * std::cos(phase)));
                c.planes[2 * rx + 1][at] = static_cast<int16_t>(std::lround(a * std::sin(phase)));
            }
        }
    }
    return c;
}

}  // namespace zolt_test
