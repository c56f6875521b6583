// The MOD filter against the truth of its scene: raw chirps of a room with a person walking in it
// (or a hand swiping before the board) go in, and the objects and gestures that come out must be
// where the person or the hand was.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/CRadarProcessFilter_MOD.h"
#include "tests/algorithms/ManualGestureClock.h"
#include "tests/processing/ModFilterFixture.h"
#include "tests/support/RadarSceneAdc.h"
#include "tests/support/RadarSceneSampler.h"

using namespace zolt_test;

namespace {

constexpr double kModDegree = M_PI / 180;

// 256 samples in 0.1 m bins at 24 GHz, 32 chirps a frame, two receivers half a wavelength apart.
SceneSettings ModSceneSettings() {
    SceneSettings s;
    s.samples = 256;
    s.chirps = 32;
    s.receivers = 2;
    s.rangeResolution = 0.1;
    s.carrierHz = 24.125e9;
    s.antennaSpacing = 3e8 / s.carrierHz / 2;
    s.chirpPeriodS = 0.001;
    s.frameTimeS = 0.05;
    s.noise = 3;
    return s;
}

// A gesture listener that keeps the codes it hears.
class GestureCodes : public IRadarGestureRecognizeListener {
public:
    void OnRadarGestureRecognizeResult(int gesture, int, double, double, double, double, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        codes.push_back(gesture);
    }
    std::vector<int> Codes() {
        std::lock_guard<std::mutex> lock(mMutex);
        return codes;
    }

private:
    std::mutex mMutex;
    std::vector<int> codes;
};

class ModScene : public ModFilterFixture {
protected:
    // The record's defaults for detection, background and gestures (type 0, gates 5..63, every
    // background option off) on the scene's chip: raw data, 64 output bins from bin 0, a Doppler
    // block of one frame, Hamming windows, both transforms scaled.
    void UseScene(const RadarSceneAdc& scene, const SceneSettings& set, int type, int cluster, int frames) {
        const Scene s{"scene", 0, set.samples, set.chirps, set.samples, set.samples, 0, 64, 1, 1, 1, 1, 0,
                      0, 0, 2000, cluster, type, frames, 0};
        Configure(s);
        std::unique_ptr<tagRADARPARAMETER> defaults(new tagRADARPARAMETER());
        ZOLT_Interface_RadarParameter_Init(defaults.get());
        tagRADARPARAMETER& p = gRadarParameter;
        p.objectDetectInfo = defaults->objectDetectInfo;
        p.bgRemoveInfo = defaults->bgRemoveInfo;
        p.gestureInfo = defaults->gestureInfo;
        p.calibrationInfo.horzAngleScale = defaults->calibrationInfo.horzAngleScale;
        scene.ApplyTo(&p);
        p.chipConfigInfo.chipType = 0;
        SetChips(1, 0);
        p.chipConfigInfo.RxChannelBit[0] = 3;
        p.chipConfigInfo._2DFFTCalcSize = set.chirps;
        p.objectDetectInfo.objectDetectType = type;
        p.bgRemoveInfo.BGClusterRemoveEnable = cluster;
    }
};

// A person walking 0.4 m to and fro at 15 degrees, at three distances, seen by the single-object
// search (type 0) and by the line tracker (type 1), with the clutter filter on (without it the
// still wall is the strongest reflector, and the single-object search rightly reports it). After
// a second of warm-up at least 80 % of the frames must report an object, and 80 % of those lie
// within two range bins (the Hamming main lobe) and 6 degrees of the person; the line tracker
// smooths over MOD_ObjectAreaRadius (0.5 m), so its objects may lie within 0.6 m.
TEST_F(ModScene, ObjectsLieAtTheWalkingPerson) {
    const SceneSettings set = ModSceneSettings();
    const double angle = 15 * kModDegree;
    struct Case {
        int type;
        double rangeTolerance;
    };
    const Case cases[] = {{0, 0.2}, {1, 0.6}};
    for (const Case& c : cases)
        for (double centre : {1.5, 3.0, 4.5}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + ", person around " + std::to_string(centre) + " m");
            std::vector<SceneTarget> targets = SceneRoom();
            targets.push_back(SceneTarget::Walking(centre, 0.4, 8.0, angle, 2000));
            const RadarSceneAdc scene(set, targets);
            constexpr int kFrames = 120, kWarmUp = 20;
            UseScene(scene, set, c.type, 1, kFrames);
            ModListener l;
            CRadarProcessFilter_MOD filter;
            filter.AddObjectDetectListener(&l, 2);
            Run(filter, RadarSceneSampler(scene));
            ASSERT_EQ(l.objects.size(), static_cast<size_t>(kFrames));
            int counted = 0, held = 0, near = 0;
            for (const ObjectReport& r : l.objects) {
                if (r.frame <= kWarmUp) continue;
                ++counted;
                if (r.objects.empty()) continue;
                ++held;
                const tagRADAR_OBJECT_DISPLAY_INFO& o = r.objects[0];
                const double t = scene.FrameMiddle(static_cast<int>(r.frame));
                const double range = targets.back().range(t);
                if (std::fabs(o.range - range) <= c.rangeTolerance && std::fabs(o.angle - angle / kModDegree) <= 6)
                    ++near;
            }
            EXPECT_GE(held * 10, counted * 8) << held << " of " << counted << " frames report an object";
            EXPECT_GE(near * 10, held * 8) << near << " of " << held << " objects lie at the person";
        }
}

// A hand 0.6 m before the board swipes from -30 to +30 degrees in 12 frames, then, after a pause,
// moves from 0.9 m to 0.5 m straight ahead: a sideways gesture towards rising angles (code 2) and
// a gesture of shrinking forward distance (code 4), nothing else. The recogniser's clock follows
// the frames (32 ms each).
TEST_F(ModScene, HandSwipesAreRecognised) {
    SceneSettings set = ModSceneSettings();
    set.frameTimeS = 0.032;
    const double frame = set.frameTimeS;
    // Frames 21..32 sideways, 53..64 forward; elsewhere the hand is out of the output bins.
    const auto inSwipe = [frame](double t, int first) {
        const double k = t / frame + 0.5 - first;  // 0 at the middle of the first frame
        return k >= -0.5 && k <= 11.5 ? std::max(0.0, std::min(11.0, k)) / 11 : -1.0;
    };
    SceneTarget hand;
    hand.amplitude = 3000;
    hand.range = [=](double t) {
        const double side = inSwipe(t, 21), ahead = inSwipe(t, 53);
        if (side >= 0) {
            const double x = -0.35 + 0.7 * side;
            return std::sqrt(x * x + 0.36);
        }
        if (ahead >= 0) return 0.9 - 0.4 * ahead;
        return 9.0;
    };
    hand.angle = [=](double t) {
        const double side = inSwipe(t, 21);
        return side >= 0 ? std::atan2(-0.35 + 0.7 * side, 0.6) : 0.0;
    };
    std::vector<SceneTarget> targets = SceneRoom();
    targets.push_back(hand);
    const RadarSceneAdc scene(set, targets);
    constexpr int kFrames = 80;
    UseScene(scene, set, 0, 1, kFrames);
    ManualGestureClock clock;
    clock.Set(100000);
    ModListener l;
    GestureCodes gestures;
    CRadarProcessFilter_MOD filter;
    filter.AddObjectDetectListener(&l, 2);
    filter.AddGestureRecognizeListener(&gestures, 3);
    Run(filter, RadarSceneSampler(scene),
        [&](int f) {
            // The recogniser reads the clock inside the frame: move it only between frames.
            EXPECT_TRUE(WaitUntil([&] { return l.ObjectCalls() >= static_cast<size_t>(f); }, 60000)) << f;
            clock.Advance(32);
        });
    std::vector<int> found;
    for (int code : gestures.Codes())
        if (code != 0) found.push_back(code);
    EXPECT_EQ(found, (std::vector<int>{2, 4}));
}

// The same room with no one in it: once the clutter filter has taken the still reflectors (a
// second), neither the single-object search nor the line tracker reports an object, and the
// gesture recogniser hears of none.
TEST_F(ModScene, EmptyRoomReportsNoOne) {
    SceneSettings set = ModSceneSettings();
    set.frameTimeS = 0.032;
    const RadarSceneAdc scene(set, SceneRoom());
    for (int type : {0, 1}) {
        SCOPED_TRACE("type " + std::to_string(type));
        constexpr int kFrames = 60, kWarmUp = 20;
        UseScene(scene, set, type, 1, kFrames);
        ManualGestureClock clock;
        clock.Set(100000);
        ModListener l;
        GestureCodes gestures;
        CRadarProcessFilter_MOD filter;
        filter.AddObjectDetectListener(&l, 2);
        filter.AddGestureRecognizeListener(&gestures, 3);
        Run(filter, RadarSceneSampler(scene), [&](int f) {
            EXPECT_TRUE(WaitUntil([&] { return l.ObjectCalls() >= static_cast<size_t>(f); }, 60000)) << f;
            clock.Advance(32);
        });
        ASSERT_EQ(l.objects.size(), static_cast<size_t>(kFrames));
        for (const ObjectReport& r : l.objects)
            if (r.frame > kWarmUp)
                EXPECT_TRUE(r.objects.empty()) << "frame " << r.frame << ": an object at " << r.objects[0].range
                                               << " m, " << r.objects[0].energy << " dB";
        for (int code : gestures.Codes()) EXPECT_EQ(code, 0);
    }
}

}  // namespace
