// The MPT filter against the truth of its scene: raw chirps of eight virtual receivers in a room
// with a person walking in it go in, and the tracked objects that come out must be the person.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMPT.h"
#include "tests/processing/MptFilterFixture.h"
#include "tests/support/RadarSceneAdc.h"
#include "tests/support/RadarSceneSampler.h"

using namespace zolt_test;

namespace {

constexpr double kMptDegree = M_PI / 180;

class MptScenes : public MptFilterFixture {
protected:
    // The record's defaults for detection and background (gates 5..63, detection every 4th
    // frame, previous-frame MTI) on the scene's chip: two chips transmitting in turn (2 Tx x
    // 4 Rx), raw data, 64 output bins, a Doppler block of one frame.
    void UseScene(const RadarSceneAdc& scene, const SceneSettings& set, int frames) {
        MptScene s{"scene", 0, 1, 4, 0, 5, 63, frames, {}, {}};
        Configure(s);
        std::unique_ptr<tagRADARPARAMETER> defaults(new tagRADARPARAMETER());
        ZOLT_Interface_RadarParameter_Init(defaults.get());
        tagRADARPARAMETER& p = gRadarParameter;
        p.objectDetectInfo = defaults->objectDetectInfo;
        p.objectDetectInfo.objectDetectType = 2;
        p.bgRemoveInfo = defaults->bgRemoveInfo;
        scene.ApplyTo(&p);
        p.chipConfigInfo.chipType = 2;
        SetChips(2, 1);
        p.chipConfigInfo._2DFFTCalcSize = set.chirps;
        p.chipConfigInfo._1DFFTOutputStartCol = 0;
        p.chipConfigInfo._1DFFTOutputCols = 64;
        p.calibrationInfo.IsPhaseCalibration = 0;
    }
};

// A person walking 0.4 m to and fro at 15 degrees, at three distances, before the board's
// leakage, a cabinet and a wall. The eight virtual receivers lie 0.55 wavelengths apart (the
// spacing the eight-channel angle estimate assumes). After the first five detection periods at
// least 80 % of the periods must report an object, and 80 % of those lie within 0.6 m and 6
// degrees of the person (the object angle mirrored, as the filter reports it).
TEST_F(MptScenes, TrackedObjectIsTheWalkingPerson) {
    SceneSettings set;
    set.samples = 256;
    set.chirps = 32;
    set.receivers = 8;
    set.rangeResolution = 0.1;
    set.carrierHz = 24.125e9;
    set.antennaSpacing = 0.55 * 3e8 / set.carrierHz;
    set.chirpPeriodS = 0.001;
    set.frameTimeS = 0.05;
    set.noise = 3;
    const double angle = 15 * kMptDegree;
    for (double centre : {1.5, 3.0, 4.5}) {
        SCOPED_TRACE("person around " + std::to_string(centre) + " m");
        std::vector<SceneTarget> targets = SceneRoom();
        targets.push_back(SceneTarget::Walking(centre, 0.4, 8.0, angle, 2000));
        const RadarSceneAdc scene(set, targets);
        constexpr int kFrames = 120, kWarmUp = 20;
        UseScene(scene, set, kFrames);
        MptListener l;
        CRadarProcessFilter_AlgorithmMPT filter;
        filter.AddObjectDetectListener(&l, 2);
        Run(filter, RadarSceneSampler(scene));
        ASSERT_EQ(l.objects.size(), static_cast<size_t>(kFrames / 4));
        int counted = 0, held = 0, near = 0;
        for (const MptObjectReport& r : l.objects) {
            if (r.frame <= kWarmUp) continue;
            ++counted;
            if (r.objects.empty()) continue;
            ++held;
            const tagRADAR_OBJECT_DISPLAY_INFO& o = r.objects[0];
            const double range = targets.back().range(scene.FrameMiddle(static_cast<int>(r.frame)));
            if (std::fabs(o.range - range) <= 0.6 && std::fabs(o.angle + angle / kMptDegree) <= 6) ++near;
        }
        EXPECT_GE(held * 10, counted * 8) << held << " of " << counted << " periods report an object";
        EXPECT_GE(near * 10, held * 8) << near << " of " << held << " objects lie at the person";
    }
}

}  // namespace
