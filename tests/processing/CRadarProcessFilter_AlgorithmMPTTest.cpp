// The MPT filter with planes pushed from a pipeline root: point and object lists against the
// numpy peer, the detection period, the channel and type rules, and the faults of its design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/algorithms/CMptTargetTracker_internal.h"
#include "dataprocess/algorithms/CRadarEnergyXYMapInfo.h"
#include "tests/processing/MptFilterFixture.h"

using namespace zolt_test;

namespace {

const MptTarget kNear{20.0, 0.15, 0.11, -0.5, 3000.0};   // about +8 degrees
const MptTarget kFar{40.0, -0.1, -0.07, 1.2, 2500.0};    // about -20 degrees

// The four overloads reduce a listener's reports to their frame numbers, so one vector comparison
// checks the count, the order and missing or doubled frames together.
std::vector<uint64_t> FramesOf(const std::vector<MptObjectReport>& r) {
    std::vector<uint64_t> f;
    for (const auto& x : r) f.push_back(x.frame);
    return f;
}
std::vector<uint64_t> FramesOf(const std::vector<MptEnergyReport>& r) {
    std::vector<uint64_t> f;
    for (const auto& x : r) f.push_back(x.frame);
    return f;
}
std::vector<uint64_t> FramesOf(const std::vector<MptMatrixReport>& r) {
    std::vector<uint64_t> f;
    for (const auto& x : r) f.push_back(x.frame);
    return f;
}
std::vector<uint64_t> FramesOf(const std::vector<MptPointReport>& r) {
    std::vector<uint64_t> f;
    for (const auto& x : r) f.push_back(x.frame);
    return f;
}
// Lists the multiples of step up to and including last: Every(4, 16) gives 4, 8, 12, 16 and
// Every(3, 7) gives 3, 6. A step of 0 would never end the loop, so callers pass at least 1.
std::vector<uint64_t> Every(uint64_t step, uint64_t last) {
    std::vector<uint64_t> f;
    for (uint64_t k = step; k <= last; k += step) f.push_back(k);
    return f;
}

class MptFilter : public MptFilterFixture {};

// Runs the scenes through a fresh filter and compares the collected reports with the peer, then
// checks the geometry of the points on its own, so an error shared with the peer's gate would
// still show.
TEST_F(MptFilter, PointAndObjectListsEqualThePeer) {
    const MptScene scenes[] = {
        {"one target, detection every 4th frame", 0, 1, 4, 0, 3, 60, 16, {kNear}, {}},
        {"two targets, exponential MTI, every frame", 1, 1, 1, 0, 3, 60, 8, {kNear, kFar}, {}},
        {"far target outside the gate", 0, 1, 2, 0, 3, 30, 8, {kNear, kFar}, {}},
        {"half bins, calibration, a bound", 0, 2, 2, 1, 3, 60, 8, {kNear, kFar},
         {{2, -30}, {60, -30}, {60, 30}, {2, 30}}},
    };
    for (const MptScene& s : scenes) {
        SCOPED_TRACE(s.name);
        MptListener l;
        CRadarProcessFilter_AlgorithmMPT filter;
        RunScene(s, l, filter);
        // A point report is due for each frame whatever the detection period: the first scene
        // detects on every 4th frame but must still deliver 16 point reports.
        ASSERT_EQ(static_cast<size_t>(s.frames), l.points.size());
        ExpectPeerAgrees(l, mPeerInput);
        // Every point lies inside the gate, and the records say so consistently.
        const int h = filter.GetHalfWidth();
        for (const MptPointReport& r : l.points)
            for (const tagRADAR_POINT_CLOUD_INFO& p : r.points) {
                // Lateral cells are stored with an offset of 64, which is straight ahead. Lateral
                // cell 67 with forward cell 4 gives x = 3, y = 4 and a distance of 5 cells.
                const int x = p.lateralCell - 64, y = p.forwardCell;
                const double d = std::sqrt(static_cast<double>(x * x + y * y));
                EXPECT_GE(d, s.gateMin);
                EXPECT_LE(d, s.gateMax);
                EXPECT_LT(std::abs(x), h);
                // The tolerance is this tight because the range must follow from the
                // whole-numbered cell itself, not from a finer position inside it.
                EXPECT_NEAR(p.range, d * filter.GetCellSize(), 1e-12);
            }
    }
}

// Compares the output with the geometry of the simulated target instead of the peer, which catches
// a swapped axis or a wrong sign in the angle.
TEST_F(MptFilter, StrongestPointAndTheObjectLieAtTheTarget) {
    const MptScene s{"one target", 0, 1, 4, 0, 3, 60, 16, {kNear}, {}};
    MptListener l;
    CRadarProcessFilter_AlgorithmMPT filter;
    RunScene(s, l, filter);
    const double angle = MptTargetAngle(kNear.channelPhase);
    for (const MptPointReport& r : l.points) {
        // Has to stop the test on an empty list, because max_element would then return end() and
        // the lines below dereference it.
        ASSERT_FALSE(r.points.empty()) << "frame " << r.frame;
        const auto strongest = std::max_element(r.points.begin(), r.points.end(), [](const auto& a, const auto& b) {
            return a.energy < b.energy;
        });
        // The target drifts, so the expected range bin is worked out anew for the frame of the
        // report.
        const double bin = kNear.bin + kNear.binPerFrame * static_cast<double>(r.frame);
        // The polar position becomes map cells by cosine and sine. At bin 20 and about +8 degrees
        // that is roughly 19.8 cells forward and 2.8 to the side, so a lateral cell near 67.
        EXPECT_NEAR(strongest->forwardCell, bin * std::cos(angle), 2.0) << "frame " << r.frame;
        EXPECT_NEAR(strongest->lateralCell - 64, bin * std::sin(angle), 2.0) << "frame " << r.frame;
        EXPECT_NEAR(strongest->angle, angle * 180 / M_PI, 8.0) << "frame " << r.frame;
    }
    ASSERT_EQ(Every(4, 16), FramesOf(l.objects));
    EXPECT_TRUE(l.objects[0].objects.empty()) << "the first detection period only makes candidates";
    // Starts at the second report, since the first is expected to be empty. From then on exactly
    // one object must appear, and its id must stay 0, so the target may neither split nor be taken
    // for a new one.
    for (size_t k = 1; k < l.objects.size(); ++k) {
        ASSERT_EQ(1u, l.objects[k].objects.size()) << "frame " << l.objects[k].frame;
        const tagRADAR_OBJECT_DISPLAY_INFO& o = l.objects[k].objects[0];
        EXPECT_EQ(0, o.id);
        const double bin = kNear.bin + kNear.binPerFrame * static_cast<double>(l.objects[k].frame);
        EXPECT_NEAR(o.rangeIndex, bin, 4.0);
        // Objects carry the opposite angle sign of points.
        EXPECT_NEAR(o.angle, -angle * 180 / M_PI, 10.0);
        EXPECT_GT(o.energy, 0.0);
    }
}

// Separates the two rhythms of the filter: raw, FFT and point reports come with each frame, object
// and energy reports only when a detection period is complete.
TEST_F(MptFilter, DetectionPeriodDecidesObjectAndEnergyFrames) {
    struct Case {
        int detectRate;
        int frames;
    };
    // The last case ends inside a period: with rate 3 and 7 frames, detections fall on frames 3
    // and 6, and frame 7 brings no object or energy report.
    for (const Case& c : {Case{4, 12}, Case{1, 5}, Case{3, 7}}) {
        SCOPED_TRACE("MPT_DetectFrameRate " + std::to_string(c.detectRate));
        MptListener l;
        CRadarProcessFilter_AlgorithmMPT filter;
        RunScene(MptScene{"", 0, 1, c.detectRate, 0, 3, 60, c.frames, {kNear}, {}}, l, filter);
        const std::vector<uint64_t> all = Every(1, static_cast<uint64_t>(c.frames));
        const std::vector<uint64_t> detections = Every(static_cast<uint64_t>(c.detectRate), c.frames);
        EXPECT_EQ(all, FramesOf(l.raws));
        EXPECT_EQ(all, FramesOf(l.ffts));
        EXPECT_EQ(all, FramesOf(l.points));
        EXPECT_EQ(detections, FramesOf(l.objects));
        EXPECT_EQ(detections, FramesOf(l.energies));
        ASSERT_FALSE(l.objects.empty());
        // The first period still produces a report, just with no objects in it, so a listener
        // can't take the first call as a sign of a target.
        EXPECT_TRUE(l.objects[0].objects.empty());
        for (const MptEnergyReport& e : l.energies) {
            EXPECT_EQ(2, e.tx);
            EXPECT_EQ(4, e.rx);
            // The energy map is flat, 64 forward rows by 128 lateral columns, 8192 cells in all.
            EXPECT_EQ(64u * 128u, e.current.size());
        }
        // Integer division drops the unfinished period: 7 frames at rate 3 count as 2 detections.
        EXPECT_EQ(static_cast<int64_t>(c.frames / c.detectRate), filter.GetTracker().GetDetectionCount());
    }
}

// Covers two ways of staying silent. With raw data but a channel layout other than Tx 2 x Rx 4,
// frames aren't even counted; with the right layout but another data type, they are counted and
// yet no listener is called.
TEST_F(MptFilter, OtherChannelCountsAndDataTypesCallNoListener) {
    struct Case {
        const char* name;
        int chipType, chips, tdm, dataType;
        bool processed;
    };
    const Case cases[] = {
        {"one chip: Tx 1 x Rx 2", 2, 1, 0, 0, false},
        {"two chips together: Tx 1 x Rx 4", 2, 2, 0, 0, false},
        {"four-receiver chips: Tx 2 x Rx 8", 4, 2, 1, 0, false},
        {"1-D FFT data", 2, 2, 1, 1, true},
        {"range-Doppler data", 2, 2, 1, 3, true},
        {"raw with FFT data", 2, 2, 1, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gRadarParameter.chipConfigInfo.chipType = c.chipType;
        SetChips(c.chips, c.tdm);
        gRadarParameter.chipConfigInfo.dataType = c.dataType;
        MptListener l;
        CRadarProcessFilter_AlgorithmMPT filter;
        filter.AddDataProcessListener(&l, 1);
        filter.AddObjectDetectListener(&l, 2);
        filter.AddPointCloudListener(&l, 3);
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        // Channel count and plane size are read after Start, so the pushed planes match the layout
        // the filter took from the changed parameters.
        const int channels = filter.GetTxCount() * filter.GetRxCount();
        const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
        // Pushes two planes per virtual channel, with v split into a transmitter and a receiver.
        // With 4 receivers, v = 5 and part = 1 become transmitter 1 and plane index 2 * 1 + 1 = 3.
        for (uint64_t f = 1; f <= 3; ++f)
            for (int v = 0; v < channels; ++v)
                for (int part = 0; part < 2; ++part)
                    root.Push(MakeItem(PatternBytes(plane, static_cast<uint32_t>(f * 16 + 2 * v + part)), f,
                                       v / filter.GetRxCount(), 2 * (v % filter.GetRxCount()) + part));
        // Waits only where progress is expected; in the other cases the count stays at 0 and the
        // wait would just run into its limit.
        if (c.processed) {
            EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() >= 3; }, 60000));
        }
        StopTree(root);
        EXPECT_EQ(c.processed ? 3 : 0, filter.GetProcessedCount());
        EXPECT_EQ(0u, l.Calls());
    }
}

// Follows the bound through three runs of one filter. The bound belongs to the filter and outlives
// a stop, while the two masks made from it exist only between start and stop.
TEST_F(MptFilter, BoundSurvivesStopAndStartAndMasksBothMaps) {
    // Only forward cells 30 to 60, 20 cells to either side: the near target is outside.
    const std::vector<POINT> far = {{30, -20}, {60, -20}, {60, 20}, {30, 20}};
    const MptScene s{"", 0, 1, 1, 0, 3, 60, 4, {kNear}, far};
    CRadarProcessFilter_AlgorithmMPT filter;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("start " + std::to_string(run + 1));
        MptListener l;
        if (run == 0) {
            RunScene(s, l, filter);
        } else {
            // The second start finds the bound kept across the stop; the third one a copy set
            // again after it (the old copy replaced, not freed twice).
            if (run == 2) filter.SetDetectBound(far.data(), static_cast<int>(far.size()));
            // These runs set up the scene and listeners by hand instead of through RunScene, so
            // that the bound in force is the one the filter already holds.
            Configure(s);
            filter.AddDataProcessListener(&l, 1);
            filter.AddPointCloudListener(&l, 3);
            Run(filter, MptRawTargets(s.targets, 256));
        }
        // Stopped: the masks are gone, the bound is kept for the next start.
        EXPECT_FALSE(filter.HasRangeAngleMask());
        EXPECT_FALSE(filter.HasXYMask());
        EXPECT_EQ(4, filter.GetDetectBoundCount());
        EXPECT_EQ(4, filter.GetDetectBoundPointCount());
        ASSERT_EQ(4u, l.points.size());
        // The target is near bin 20 and the bound opens at forward cell 30, so the reports still
        // arrive on time but carry no points.
        for (const MptPointReport& r : l.points) EXPECT_TRUE(r.points.empty()) << "frame " << r.frame;
        ASSERT_EQ(4u, l.energies.size());
        // The comparison with 0.0 is exact because masked cells must be cleared, not merely
        // weakened.
        for (const MptEnergyReport& e : l.energies)
            EXPECT_EQ(0.0, *std::max_element(e.current.begin(), e.current.end())) << "frame " << e.frame;
        // The listener is local to this pass while the filter lives on, so it must be unregistered
        // before it goes out of scope.
        filter.DelAllDataProcessListener();
        filter.DelAllPointCloudListener();
        filter.DelAllObjectDetectListener();
    }

    // While running, both masks follow the bound: the range-angle one in its own layout
    // (lateral offset + H), the energy one in the XY layout (lateral offset + W).
    TestRootNode root("Root");
    root.AddOutput(&filter);
    // Starting is enough to build the masks; they are read below without a single plane having
    // been pushed.
    root.Start();
    const int h = filter.GetHalfWidth();
    EXPECT_EQ(1, filter.RangeAngleMaskAt(45, h));
    EXPECT_EQ(0, filter.RangeAngleMaskAt(20, h));
    EXPECT_EQ(0, filter.RangeAngleMaskAt(45, h + 21));
    // The edge of the bound counts as inside: 20 cells to the side is open, 21 is closed. The XY
    // mask below keeps the same rule around its centre column 64.
    EXPECT_EQ(1, filter.RangeAngleMaskAt(45, h + 20));
    EXPECT_EQ(1, filter.XYMaskAt(45, 64 + 20));
    EXPECT_EQ(0, filter.XYMaskAt(45, 64 + 21));
    EXPECT_EQ(0, filter.XYMaskAt(20, 64));
    StopTree(root);

    // Without a bound every cell is open, and the target is seen again.
    filter.SetDetectBound(nullptr, 0);
    MptListener open;
    // The scene has an empty bound as well, so the run can't bring the old one back.
    RunScene(MptScene{"", 0, 1, 1, 0, 3, 60, 4, {kNear}, {}}, open, filter);
    EXPECT_FALSE(open.points.back().points.empty());
    EXPECT_GT(*std::max_element(open.energies.back().current.begin(), open.energies.back().current.end()), 0.0);
}

TEST_F(MptFilter, DivisorsBelowOneActAsOneAndSaySo) {
    struct Case {
        const char* key;
        // Points straight into the global parameter record, so one loop can spoil a different
        // setting per case.
        int* field;
    };
    tagRADARPARAMETER& p = gRadarParameter;
    const Case cases[] = {
        {"MPT_InterpolationRate", &p.objectDetectInfo.MPT_InterpolationRate},
        {"DSRate", &p.chipConfigInfo.DSRate},
        {"MPT_DetectFrameRate", &p.objectDetectInfo.MPT_DetectFrameRate},
    };
    for (const Case& c : cases)
        for (int value : {0, -3}) {
            SCOPED_TRACE(std::string(c.key) + " " + std::to_string(value));
            // Restores the whole record first, otherwise the bad value of the previous case would
            // still be in place and add a warning of its own.
            Defaults();
            MptListener l;
            CRadarProcessFilter_AlgorithmMPT filter;
            MptScene s{"", 0, 1, 1, 0, 3, 60, 3, {kNear}, {}};
            // Must come before the bad value is stored, because the scene carries a detection rate
            // of its own.
            Configure(s);
            *c.field = value;
            filter.AddObjectDetectListener(&l, 2);
            filter.AddPointCloudListener(&l, 3);
            // Created before the run so that it also catches what the filter reports while
            // starting.
            TraceRecorder traces;
            Run(filter, MptRawTargets(s.targets, 256));
            const std::string line = std::string("RadarProcessFilter_AlgorithmMPT: ") + c.key + " " +
                                     std::to_string(value) + " below 1, taken as 1";
            // Exactly one warning is allowed over three frames: the value is corrected and
            // reported once, not per frame.
            EXPECT_EQ(1, traces.Count(DBG_LEVEL_WARNING, line)) << testing::PrintToString(traces.Messages());
            EXPECT_EQ(3u, l.points.size());
            // The detection period counts as 1 (every frame), the cell as a whole range bin and
            // the Doppler block as 32 / Tx chirps.
            EXPECT_EQ(Every(1, 3), FramesOf(l.objects));
            EXPECT_EQ(GetRangeResolution(&gRadarParameter), filter.GetCellSize());
            // With 2 transmitters the block is 32 / 2 = 16 chirps.
            EXPECT_EQ(16, filter.GetDopplerChirps());
        }
}

// Asks for more columns than the source holds, in both copy steps, and expects the surplus to be
// zero instead of data from a neighbouring row or beyond the buffer.
TEST_F(MptFilter, CopiesStayInsideThePlaneAndTheSpectrum) {
    struct Case {
        int rawSamples, rangeSize, outCols;
    };
    // rawSampleSize past samplesPerChirp (256), 1DFFTOutputCols past 1DFFTCalcSize.
    for (const Case& c : {Case{300, 512, 64}, Case{256, 64, 100}, Case{400, 128, 200}}) {
        SCOPED_TRACE(std::to_string(c.rawSamples) + "/" + std::to_string(c.rangeSize) + "/" + std::to_string(c.outCols));
        Defaults();
        gRadarParameter.chipConfigInfo.rawSampleSize = c.rawSamples;
        gRadarParameter.chipConfigInfo._1DFFTCalcSize = c.rangeSize;
        gRadarParameter.chipConfigInfo._1DFFTOutputCols = c.outCols;
        MptListener l;
        CRadarProcessFilter_AlgorithmMPT filter;
        filter.AddDataProcessListener(&l, 1);
        filter.AddPointCloudListener(&l, 3);
        mScene = MptScene{"", 0, 1, 1, 0, 3, 60, 2, {kNear}, {}};
        Run(filter, MptRawTargets(mScene.targets, 256));
        ASSERT_EQ(2u, l.raws.size());
        ASSERT_EQ(2u, l.ffts.size());
        const MptMatrixReport& raw = l.raws.back();
        // The raw matrix is as wide as the larger of the two sizes, giving 512, 256 and 400
        // columns for the three cases.
        ASSERT_EQ(std::max(c.rawSamples, c.rangeSize), raw.cols);
        // The remainder by the width is the column. In the third case columns 256 to 399 have no
        // samples behind them and must be zero; in the second there are none to check.
        for (size_t i = 0; i < raw.first.size(); ++i)
            if (static_cast<int>(i % raw.cols) >= 256) {
                ASSERT_EQ(0.0, std::hypot(raw.first[i].re, raw.first[i].im));
            }
        const MptMatrixReport& a = l.ffts.back();
        ASSERT_EQ(c.outCols, a.cols);
        // Same idea for the spectrum: a 64-point transform with 100 output columns must leave
        // columns 64 to 99 at zero. The first case asks for fewer columns than it has, so nothing
        // is compared.
        for (size_t i = 0; i < a.first.size(); ++i)
            if (static_cast<int>(i % a.cols) >= c.rangeSize) {
                ASSERT_EQ(0.0, std::hypot(a.first[i].re, a.first[i].im));
            }
    }
}

// A chirp time of 0 gives no usable range resolution. The filter must say so once at start, then
// drop its input and stay silent.
TEST_F(MptFilter, ResolutionThatCannotWorkLeavesTheFilterIdle) {
    gRadarParameter.chipConfigInfo.chirpUpTimeUS = 0;
    MptListener l;
    CRadarProcessFilter_AlgorithmMPT filter;
    filter.AddPointCloudListener(&l, 3);
    TraceRecorder traces;
    TestRootNode root("Root");
    root.AddOutput(&filter);
    root.Start();
    EXPECT_EQ(1, traces.Count(DBG_LEVEL_WARNING,
                              "RadarProcessFilter_AlgorithmMPT: invalid configuration (chirpUpTimeUS), filter idle"));
    PushFramePlanes(filter, 1);
    // There is one queue per plane, 2 Tx x 4 Rx x 2 parts = 16. They must stay empty, since an
    // idle filter that kept accepting planes would hold memory nobody frees by processing.
    for (int q = 0; q < 16; ++q) EXPECT_EQ(0, filter.GetQueuedBytes(q));
    StopTree(root);
    EXPECT_EQ(0, filter.GetProcessedCount());
    EXPECT_EQ(0u, l.Calls());
}

}  // namespace
