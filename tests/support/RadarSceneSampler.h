#pragma once
// Sample-by-sample access to a scene for the test fixtures that build planes one sample at a
// time: the planes of the frame asked for are made once (RadarSceneAdc::Planes computes each
// chirp's tones once) and kept until another frame is asked for.
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/RadarSceneAdc.h"

namespace zolt_test {

class RadarSceneSampler {
public:
    explicit RadarSceneSampler(const RadarSceneAdc& scene) : mScene(scene) {}

    // (I, Q) of sample s of chirp r on receiver rx in frame f (frames count from 1).
    std::pair<int16_t, int16_t> operator()(int f, int rx, int r, int s) {
        if (f != mFrame) {
            mPlanes = mScene.Planes(f);
            mFrame = f;
        }
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(mScene.Settings().samples) +
                          static_cast<size_t>(s);
        return {mPlanes[static_cast<size_t>(2 * rx)][at], mPlanes[static_cast<size_t>(2 * rx + 1)][at]};
    }

private:
    const RadarSceneAdc& mScene;
    std::vector<std::vector<int16_t>> mPlanes;
    int mFrame = 0;
};

}  // namespace zolt_test
