// The MTT filter against the truth of its scene: raw ADC of a person walking to and fro in front
// of a cabinet and a wall, with the board's leakage and noise, through the parameter record's
// defaults (and with cluster removal, and another gate start). The reports must hold the person
// where the person is, his distance counted from the sensor whatever bin the gate starts at, not
// merely agree with a peer that computes the same steps.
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
    double centre;  // metres the person walks around
    double angle;   // degrees, positive to receiver 0's side
    int gateMin;
    bool clusterRemove;
};

struct TruthTally {
    int reports = 0;
    int held = 0;
    int atRange = 0;  // range and range index within kRangeTolerance
    int atAngle = 0;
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
    static RadarSceneAdc Scene(double centre, double angle) {
        SceneSettings s;
        s.noise = 3.0;
        s.receiverPhase = {0.0, 41 * kDegree};
        return RadarSceneAdc(s, {SceneTarget::Walking(centre, 0.4, 8.0, angle * kDegree, 2000.0),
                                 SceneTarget::Leakage(6000.0), SceneTarget::Fixed(2.2, -35 * kDegree, 800.0, 1.1),
                                 SceneTarget::Fixed(6.0, 5 * kDegree, 1500.0, 2.3)});
    }

    // Every report after the warm-up against the person at the end of the report's chunk: the
    // range from the sensor and the angle mirrored, as the filter reports them.
    static TruthTally Tally(const RadarSceneAdc& scene, const std::vector<ObjectListenerFake::Call>& calls) {
        const tagRADARPARAMETER& p = gRadarParameter;
        const SceneSettings& s = scene.Settings();
        const int calc = p.chipConfigInfo._2DFFTCalcSize;
        const SceneTarget& person = scene.Targets()[0];
        TruthTally tally;
        for (const ObjectListenerFake::Call& c : calls) {
            const int64_t lastChirp = static_cast<int64_t>(c.frame) * calc - 1;
            const double t = scene.Time(static_cast<int>(lastChirp / s.chirps) + 1, static_cast<int>(lastChirp % s.chirps));
            if (t < kWarmUpS) continue;
            ++tally.reports;
            if (c.objects.empty()) continue;
            ++tally.held;
            const double range = person.range(t);
            const double angle = -person.angle(t) / kDegree;
            const tagRADAR_OBJECT_DISPLAY_INFO& o = c.objects[0];
            const bool atRange = std::fabs(o.range - range) <= kRangeTolerance &&
                                 std::fabs(o.rangeIndex * s.rangeResolution - range) <= kRangeTolerance;
            const bool atAngle = std::fabs(o.angle - angle) <= kAngleTolerance;
            tally.atRange += atRange;
            tally.atAngle += atAngle;
            if ((!atRange || !atAngle) && tally.misses.size() < 400)
                tally.misses += " [" + std::to_string(t) + " s: " + std::to_string(o.range) + " m, " +
                                std::to_string(o.angle) + " deg; person " + std::to_string(range) + " m, " +
                                std::to_string(angle) + " deg]";
        }
        return tally;
    }

    // 0.1 m bins: the tracker's fixed 0.09 m offset (kept) plus 1.5 bins, the spread of the
    // centroid of the person's smoothed peak and of the last eight records' mean while he walks.
    static constexpr double kRangeTolerance = 0.25;
    // The top-view map's cells are one bin square, and the tracker moves a cell 2 cells nearer
    // and 1 across (kept): at 1.5 m and 30 degrees that alone turns the angle by up to 7.7
    // degrees (atan(0.85 / 1.1) against 30); 1.5 cells (0.15 m) of rounding and peak centroid
    // across, at 1.5 m, add 5.7: 14 degrees.
    static constexpr double kAngleTolerance = 14.0;
    // The Doppler mean, the tracker's four maps and its eight records settle well within this.
    static constexpr double kWarmUpS = 2.0;
};

// The record's gate start (5), and 8; a person at 1.5, 3.0 and 4.5 m, at -30, 0 and +30 degrees.
TEST_F(MttSceneTruth, ReportsHoldThePersonAtEveryDistance) {
    const TruthCase cases[] = {
        {1.5, -30, 5, false}, {1.5, 0, 5, false}, {1.5, 30, 5, false},  //
        {3.0, -30, 5, false}, {3.0, 0, 5, false}, {3.0, 30, 5, false},  //
        {4.5, -30, 5, false}, {4.5, 0, 5, false}, {4.5, 30, 5, false},  //
        {1.5, 30, 8, false},  {3.0, 0, 8, false}, {4.5, -30, 8, false}, //
        {1.5, 15, 5, true},   {3.0, 15, 5, true}, {4.5, 15, 5, true},
    };
    constexpr int kFrames = 200;
    for (const TruthCase& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.centre) + " m, " + std::to_string(tc.angle) + " deg, gate from " +
                     std::to_string(tc.gateMin) + (tc.clusterRemove ? ", cluster removal" : ""));
        const RadarSceneAdc scene = Scene(tc.centre, tc.angle);
        scene.ApplyTo(&gRadarParameter);
        gRadarParameter.objectDetectInfo.rangeGateMin = tc.gateMin;
        gRadarParameter.bgRemoveInfo.BGClusterRemoveEnable = tc.clusterRemove ? 1 : 0;
        MttTestFilter filter;
        ObjectListenerFake listener;
        filter.AddObjectDetectListener(&listener, 1);
        RunPlanes(filter, [&](int f) { return scene.Planes(f); }, kFrames);
        const TruthTally tally = Tally(scene, listener.Calls());
        ASSERT_GT(tally.reports, 100);
        EXPECT_GE(tally.held, 0.8 * tally.reports) << tally.held << " of " << tally.reports << " reports hold a record";
        EXPECT_EQ(tally.atRange, tally.held)
            << tally.atRange << " of " << tally.held << " records at the person's range; away:" << tally.misses;
        EXPECT_GE(tally.atAngle, 0.9 * tally.held)
            << tally.atAngle << " of " << tally.held << " records at the person's angle; away:" << tally.misses;
    }
}

}  // namespace
