// The MTT filter against the truth of its scene: raw ADC of a person walking to and fro in front
// of a cabinet and a wall, with the board's leakage and noise, through the parameter record's
// defaults (and with cluster removal). The reports must hold the person where the person is,
// not merely agree with a peer that computes the same steps.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/processing/MttFilterFixture.h"
#include "tests/support/RadarSceneAdc.h"

using namespace zolt_test;

namespace {

constexpr double kDegree = M_PI / 180.0;

struct TruthCase {
    const char* name;
    double centre;  // metres the person walks around
    bool clusterRemove;
};

struct TruthTally {
    int reports = 0;
    int held = 0;
    int near = 0;
    std::string misses;  // the first few records away from the person
};

class MttSceneTruth : public MttFilterFixture {
protected:
    // The sections the filter reads as a fresh record has them; the fixture restores them.
    void SetUp() override {
        MttFilterFixture::SetUp();
        auto defaults = std::make_unique<tagRADARPARAMETER>();
        ZOLT_Interface_RadarParameter_Init(defaults.get());
        gRadarParameter.chipConfigInfo = defaults->chipConfigInfo;
        gRadarParameter.objectDetectInfo = defaults->objectDetectInfo;
        gRadarParameter.bgRemoveInfo = defaults->bgRemoveInfo;
        gRadarParameter.calibrationInfo = defaults->calibrationInfo;
    }

    // A 24 GHz board, 256 samples of 0.1 m bins, 32-chirp frames 50 ms apart; the person's echo
    // falls as 1 / R^2. The board's second receiver path adds 41 degrees, which the filter's
    // cross-product scale takes out.
    static RadarSceneAdc Scene(double centre) {
        SceneSettings s;
        s.noise = 3.0;
        s.receiverPhase = {0.0, 41 * kDegree};
        return RadarSceneAdc(s, {SceneTarget::Walking(centre, 0.4, 8.0, kPersonAngle, 2000.0),
                                 SceneTarget::Leakage(6000.0), SceneTarget::Fixed(2.2, -35 * kDegree, 800.0, 1.1),
                                 SceneTarget::Fixed(6.0, 5 * kDegree, 1500.0, 2.3)});
    }

    // Every report after the warm-up against the person at the end of the report's chunk:
    // ranges count from the first gate and the angle is mirrored, as the filter reports them.
    static TruthTally Tally(const RadarSceneAdc& scene, const std::vector<ObjectListenerFake::Call>& calls) {
        const tagRADARPARAMETER& p = gRadarParameter;
        const SceneSettings& s = scene.Settings();
        const int calc = p.chipConfigInfo._2DFFTCalcSize;
        const double gateStart = p.objectDetectInfo.rangeGateMin * s.rangeResolution;
        const SceneTarget& person = scene.Targets()[0];
        TruthTally tally;
        for (const ObjectListenerFake::Call& c : calls) {
            const int64_t lastChirp = static_cast<int64_t>(c.frame) * calc - 1;
            const double t = scene.Time(static_cast<int>(lastChirp / s.chirps) + 1, static_cast<int>(lastChirp % s.chirps));
            if (t < kWarmUpS) continue;
            ++tally.reports;
            if (c.objects.empty()) continue;
            ++tally.held;
            const double range = person.range(t) - gateStart;
            const double angle = -person.angle(t) / kDegree;
            const tagRADAR_OBJECT_DISPLAY_INFO& o = c.objects[0];
            if (std::fabs(o.range - range) <= 0.6 && std::fabs(o.angle - angle) <= 6.0)
                ++tally.near;
            else if (tally.misses.size() < 400)
                tally.misses += " [" + std::to_string(o.range) + " m, " + std::to_string(o.angle) + " deg; person " +
                                std::to_string(range) + " m, " + std::to_string(angle) + " deg]";
        }
        return tally;
    }

    static constexpr double kPersonAngle = 15 * kDegree;
    // The Doppler mean, the tracker's four maps and its eight records settle well within this.
    static constexpr double kWarmUpS = 2.0;
};

TEST_F(MttSceneTruth, ReportsHoldThePersonAtEveryDistance) {
    const TruthCase cases[] = {
        {"1.5 m, defaults", 1.5, false},        {"3.0 m, defaults", 3.0, false},
        {"4.5 m, defaults", 4.5, false},        {"1.5 m, cluster removal", 1.5, true},
        {"3.0 m, cluster removal", 3.0, true}, {"4.5 m, cluster removal", 4.5, true},
    };
    constexpr int kFrames = 200;
    for (const TruthCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        const RadarSceneAdc scene = Scene(tc.centre);
        scene.ApplyTo(&gRadarParameter);
        gRadarParameter.bgRemoveInfo.BGClusterRemoveEnable = tc.clusterRemove ? 1 : 0;
        MttTestFilter filter;
        ObjectListenerFake listener;
        filter.AddObjectDetectListener(&listener, 1);
        RunPlanes(filter, [&](int f) { return scene.Planes(f); }, kFrames);
        const TruthTally tally = Tally(scene, listener.Calls());
        ASSERT_GT(tally.reports, 100);
        EXPECT_GE(tally.held, 0.8 * tally.reports) << tally.held << " of " << tally.reports << " reports hold a record";
        EXPECT_GE(tally.near, 0.8 * tally.held)
            << tally.near << " of " << tally.held << " records near the person; away:" << tally.misses;
    }
}

}  // namespace
