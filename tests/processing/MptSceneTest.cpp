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

// 256 samples of 0.1 m bins, 32-chirp frames 50 ms apart, eight receivers.
SceneSettings EightReceivers() {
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
    return set;
}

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
    const SceneSettings set = EightReceivers();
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

// Two transmitters taking turns, as the decoder hands them on: each virtual receiver gets every
// second chirp (2 ms apart), so of a plane's 32 chirp rows the first 16 carry chirps and the
// rest stay 0.
SceneSettings TakingTurns() {
    SceneSettings set = EightReceivers();
    set.filledChirps = 16;
    set.chirpPeriodS = 0.002;
    return set;
}

// The loudest a point can be on noise alone, from the chain: per channel the noise (I and Q each
// of standard deviation set.noise) through the Hamming range window over 256 samples, the mean
// subtraction (1 + 1/16 of the variance; the exponential filter adds less) and the Hanning
// Doppler window over 16 rows; a point sums eight channel magnitudes, each of which exceeds 3
// times its RMS with probability exp(-9) (Rayleigh). In dB, as point energies are.
double NoisePointCeilingDb(const SceneSettings& set, int dopplerRows) {
    double rangeGain = 0.0, dopplerGain = 0.0;
    for (int k = 0; k < set.samples; ++k) rangeGain += std::pow(0.54 - 0.46 * std::cos(2 * M_PI * k / (set.samples - 1)), 2);
    for (int k = 0; k < dopplerRows; ++k) dopplerGain += std::pow(0.5 - 0.5 * std::cos(2 * M_PI * k / (dopplerRows - 1)), 2);
    const double rms = set.noise * std::sqrt(2.0 * rangeGain * (1.0 + 1.0 / dopplerRows) * dopplerGain);
    return 20 * std::log10(8 * 3 * rms);
}

struct StaticCheck {
    int reports = 0, objects = 0, staticObjects = 0, loudPoints = 0, pointClouds = 0;
    double loudest = 0.0;
    std::string misses;
};

// With transmitters taking turns, the moving-target indication of both kinds must take out the
// room's still echoes (leakage, chair, cabinet, wall): the empty room gives no tracked object and
// no point louder than noise can be, and beside a walking person only the person is reported.
// The first frame passes the mean subtraction whole (no previous mean yet), so the first
// detection period may see the room; a track lasts MPT_DisappearCount (15) periods after its
// last cluster: the reports of the first 20 periods (80 frames) are left out.
TEST_F(MptScenes, StillRoomIsNoTarget) {
    const SceneSettings set = TakingTurns();
    constexpr int kFrames = 160, kWarmUp = 80;
    const std::vector<SceneTarget> room = SceneFurnishedRoom();
    struct Case {
        int mti;
        double person;  // metres the person walks around; 0: nobody
    };
    const Case cases[] = {{0, 0.0}, {1, 0.0}, {0, 3.0}, {1, 3.0}, {0, 4.5}, {1, 4.5}};
    const double angle = 15 * kMptDegree;
    // One map cell (0.1 m) and the 3 x 3 smoothing's neighbour: 0.2 m; the eight receivers 0.55
    // wavelengths apart have a half-power beam of 0.886 / (8 x 0.55) rad = 11.5 degrees.
    constexpr double kStaticRange = 0.2, kStaticAngle = 11.5;
    for (const Case& c : cases) {
        SCOPED_TRACE("MTI type " + std::to_string(c.mti) + (c.person > 0 ? ", person around " + std::to_string(c.person) + " m" : ", empty room"));
        std::vector<SceneTarget> targets = room;
        if (c.person > 0) targets.push_back(SceneTarget::Walking(c.person, 0.4, 8.0, angle, 2000));
        const RadarSceneAdc scene(set, targets);
        UseScene(scene, set, kFrames);
        gRadarParameter.objectDetectInfo.MPT_MTIFuncType = c.mti;
        MptListener l;
        CRadarProcessFilter_AlgorithmMPT filter;
        filter.AddObjectDetectListener(&l, 2);
        filter.AddPointCloudListener(&l, 3);
        Run(filter, RadarSceneSampler(scene));
        ASSERT_EQ(filter.GetDopplerChirps(), set.filledChirps);
        const double ceiling = NoisePointCeilingDb(set, set.filledChirps);
        StaticCheck check;
        int held = 0, atPerson = 0;
        for (const MptObjectReport& r : l.objects) {
            if (r.frame <= kWarmUp) continue;
            ++check.reports;
            held += !r.objects.empty();
            for (const tagRADAR_OBJECT_DISPLAY_INFO& o : r.objects) {
                ++check.objects;
                bool still = false;
                for (size_t k = 0; k < room.size(); ++k) {
                    const double t = scene.FrameMiddle(static_cast<int>(r.frame));
                    still = still || (std::fabs(o.range - room[k].range(t)) <= kStaticRange &&
                                      std::fabs(-o.angle - room[k].angle(t) / kMptDegree) <= kStaticAngle);
                }
                check.staticObjects += still;
                if (c.person > 0) {
                    const double range = targets.back().range(scene.FrameMiddle(static_cast<int>(r.frame)));
                    atPerson += std::fabs(o.range - range) <= 0.6 && std::fabs(o.angle + angle / kMptDegree) <= 6;
                }
                if (check.misses.size() < 300)
                    check.misses += " [frame " + std::to_string(r.frame) + ": " + std::to_string(o.range) + " m, " +
                                    std::to_string(o.angle) + " deg]";
            }
        }
        for (const MptPointReport& r : l.points) {
            if (r.frame <= kWarmUp) continue;
            ++check.pointClouds;
            for (const tagRADAR_POINT_CLOUD_INFO& p : r.points) {
                if (p.energy <= ceiling) continue;
                // A loud point must be the person: within his swing's reach and the beam.
                const double range = c.person > 0 ? targets.back().range(scene.FrameMiddle(static_cast<int>(r.frame))) : -10;
                if (std::fabs(p.range - range) <= 0.6 && std::fabs(p.angle - angle / kMptDegree) <= kStaticAngle) continue;
                ++check.loudPoints;
                check.loudest = std::max(check.loudest, p.energy);
            }
        }
        ASSERT_GT(check.reports, 15);
        EXPECT_EQ(check.staticObjects, 0) << check.objects << " objects:" << check.misses;
        EXPECT_EQ(check.loudPoints, 0) << "of " << check.pointClouds << " point clouds; loudest " << check.loudest
                                       << " dB, noise ceiling " << ceiling << " dB";
        if (c.person > 0) {
            EXPECT_GE(held * 10, check.reports * 8) << held << " of " << check.reports << " periods report an object";
            EXPECT_EQ(atPerson, check.objects) << check.misses;
        } else {
            EXPECT_EQ(check.objects, 0) << check.misses;
        }
    }
}

}  // namespace
