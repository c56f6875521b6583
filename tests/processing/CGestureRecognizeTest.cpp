/*
 * Feeds made-up range and angle samples to CGestureRecognize at controlled times and checks the
 * gesture codes, positions and velocities its listener receives. Sweep builds the samples, Feed
 * advances the clock before each Add and collects one code per sample, and Miss adds samples with
 * no object. The thresholds come from the global gRadarParameter, so the fixture saves the parts
 * it changes and restores them afterwards. Tests that run several cases call Reset before each, so
 * that samples left by one case cannot count towards the next.
 */
#include "dataprocess/processing/CGestureRecognize.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/algorithms/ManualGestureClock.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
struct GestureResult {
    int gesture, combined;
    double angle, range, lateral, forward;
    uint64_t user;
};

class RecordingListener : public IRadarGestureRecognizeListener {
public:
    void OnRadarGestureRecognizeResult(int gesture, int combined, double angle, double range, double lateral,
                                       double forward, uint64_t user) override {
        results.push_back({gesture, combined, angle, range, lateral, forward, user});
    }
    std::vector<GestureResult> results;
};

const double kDegree = M_PI / 180;

// One sample of the leading object: range in metres, angle in degrees.
struct Sample {
    double range, angleDegrees;
};

// n samples moving linearly from one sample to another.
std::vector<Sample> Sweep(Sample from, Sample to, int n) {
    std::vector<Sample> out;
    for (int k = 0; k < n; ++k) {
        // Needs n of at least 2, as n - 1 is the divisor. Both end points are included, so 12
        // samples make 11 equal steps.
        const double f = static_cast<double>(k) / (n - 1);
        out.push_back({from.range + (to.range - from.range) * f,
                       from.angleDegrees + (to.angleDegrees - from.angleDegrees) * f});
    }
    return out;
}

class CGestureRecognizeTest : public testing::Test {
protected:
    void SetUp() override {
        mSaved = gRadarParameter.gestureInfo;
        mSavedScale = gRadarParameter.calibrationInfo.horzAngleScale;
        gRadarParameter.gestureInfo.moveWinLen = 12;
        gRadarParameter.gestureInfo.UD_SpeedMin = 0.4;
        gRadarParameter.calibrationInfo.horzAngleScale = 1.0;
        mClock.Set(100000);
        mRecognize.Reset(12);
        mRecognize.AddListener(&mListener, 77);
    }
    void TearDown() override {
        gRadarParameter.gestureInfo = mSaved;
        gRadarParameter.calibrationInfo.horzAngleScale = mSavedScale;
    }

    // Feeds the samples stepMs apart; returns the gesture codes they gave.
    std::vector<int> Feed(const std::vector<Sample>& samples, uint32_t stepMs = 50) {
        std::vector<int> codes;
        for (const Sample& s : samples) {
            mClock.Advance(stepMs);
            const size_t before = mListener.results.size();
            mRecognize.Add(++mFrame, s.range, s.angleDegrees * kDegree);
            // Each Add must report exactly once, even when no gesture is found. EXPECT does not
            // stop the test, so the next line still has to guard back() against an empty list.
            EXPECT_EQ(before + 1, mListener.results.size());
            codes.push_back(mListener.results.empty() ? -1 : mListener.results.back().gesture);
        }
        return codes;
    }
    void Miss(int n, uint32_t stepMs = 50) {
        for (int k = 0; k < n; ++k) {
            mClock.Advance(stepMs);
            mRecognize.Add(++mFrame, -1.0, 0.0);
        }
    }

    ManualGestureClock mClock;
    CGestureRecognize mRecognize;
    RecordingListener mListener;
    uint64_t mFrame = 0;
    tagRADAR_GESTURE_INFO mSaved;
    double mSavedScale = 0;
};

std::vector<int> OnlyLast(int n, int code) {
    std::vector<int> codes(n, 0);
    codes.back() = code;
    return codes;
}

// At 0.5 m a sweep from 30 to -30 degrees moves 2 * 0.5 * sin(30) = 0.5 m sideways, while 10 to
// -10 degrees moves only about 0.17 m. The slow case covers 0.08 m in 11 steps of 50 ms, about
// 0.15 m/s on average and under the UD_SpeedMin of 0.4 from SetUp.
TEST_F(CGestureRecognizeTest, SwipesOnTheTwelfthSample) {
    const struct {
        const char* name;
        Sample from, to;
        double angleScale;
        int code;
    } cases[] = {
        {"sideways, angle falling", {0.5, 30}, {0.5, -30}, 1.0, 1},
        {"sideways, mirrored", {0.5, 30}, {0.5, -30}, -1.0, 2},
        {"sideways, angle rising", {0.5, -30}, {0.5, 30}, 1.0, 2},
        {"towards growing range", {0.30, 0}, {0.60, 0}, 1.0, 3},
        {"shrinking range", {0.60, 0}, {0.30, 0}, 1.0, 4},
        {"too short a move", {0.5, 10}, {0.5, -10}, 1.0, 0},
        {"too slow forward", {0.30, 0}, {0.38, 0}, 1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gRadarParameter.calibrationInfo.horzAngleScale = c.angleScale;
        mRecognize.Reset(12);
        EXPECT_EQ(OnlyLast(12, c.code), Feed(Sweep(c.from, c.to, 12)));
    }
}

// The time that counts runs from the first to the twelfth sample: ten steps of 90 ms plus the last
// step, so 1000 ms still passes and 1001 ms does not. The clock step before the first sample is
// outside it. Starting at 0xFFFFFE00, 512 ms before the wrap, puts the wrap between the fifth and
// sixth samples.
TEST_F(CGestureRecognizeTest, WindowLongerThanOneSecondGivesNothing) {
    const struct {
        const char* name;
        uint32_t start;
        uint32_t lastStepMs;  // ten steps of 90 ms, then this one
        int code;
    } cases[] = {
        {"1000 ms", 100000, 100, 1},
        {"1001 ms", 100000, 101, 0},
        {"1000 ms across the wrap", 0xFFFFFE00u, 100, 1},
        {"1001 ms across the wrap", 0xFFFFFE00u, 101, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mRecognize.Reset(12);
        mClock.Set(c.start);
        const std::vector<Sample> sweep = Sweep({0.5, 30}, {0.5, -30}, 12);
        Feed({sweep.begin(), sweep.begin() + 11}, 90);
        EXPECT_EQ(std::vector<int>{c.code}, Feed({sweep.back()}, c.lastStepMs));
    }
}

TEST_F(CGestureRecognizeTest, NothingIsRecordedWithoutListener) {
    mRecognize.DelAllListener();
    const std::vector<Sample> sweep = Sweep({0.5, 30}, {0.5, -30}, 12);
    for (const Sample& s : sweep) mRecognize.Add(++mFrame, s.range, s.angleDegrees * kDegree);
    EXPECT_EQ(0, mRecognize.mSampleCount);
    mRecognize.AddListener(&mListener, 77);
    // A whole new window is needed once a listener is there.
    EXPECT_EQ(OnlyLast(12, 1), Feed(sweep));
}

// A recognised gesture uses up its window: the opposite sweep follows without a Reset and must
// give 0 for eleven samples before its own code.
TEST_F(CGestureRecognizeTest, NextGestureNeedsTwelveNewSamples) {
    EXPECT_EQ(OnlyLast(12, 1), Feed(Sweep({0.5, 30}, {0.5, -30}, 12)));
    EXPECT_EQ(1, mListener.results.back().gesture);
    EXPECT_EQ(OnlyLast(12, 2), Feed(Sweep({0.5, -30}, {0.5, 30}, 12)));
}

// Eleven misses leave the eleven samples in place, so one more completes the swipe; the twelfth
// miss drops them. With 20 ms steps even the longer run spans 23 * 20 = 460 ms, so the one-second
// limit cannot be what removes the gesture.
TEST_F(CGestureRecognizeTest, TwelveMissesEmptyTheWindow) {
    const std::vector<Sample> sweep = Sweep({0.5, 30}, {0.5, -30}, 12);
    for (int misses : {11, 12}) {
        SCOPED_TRACE(misses);
        mRecognize.Reset(12);
        Feed({sweep.begin(), sweep.begin() + 11}, 20);
        Miss(misses, 20);
        EXPECT_EQ(std::vector<int>{misses == 11 ? 1 : 0}, Feed({sweep.back()}, 20));
    }
}

// A range of 0.0 counts as no object just like -1.0, and the angle of 0.3 passed in must not reach
// the listener.
TEST_F(CGestureRecognizeTest, NoObjectReportsTheNeutralRecord) {
    mRecognize.Add(1, 0.0, 0.3);
    mRecognize.Add(2, -1.0, 0.3);
    ASSERT_EQ(2u, mListener.results.size());
    for (const GestureResult& r : mListener.results) {
        EXPECT_EQ(0, r.gesture);
        EXPECT_EQ(0, r.combined);
        EXPECT_EQ(0.0, r.angle);
        EXPECT_EQ(-1.0, r.range);
        EXPECT_EQ(0.0, r.lateral);
        EXPECT_EQ(0.0, r.forward);
        EXPECT_EQ(77u, r.user);
    }
}

TEST_F(CGestureRecognizeTest, ReportsPositionAndVelocities) {
    Feed({{0.5, 0}, {0.5, 0}}, 50);
    Feed({{0.6, 0}}, 50);  // 0.1 m forward in 50 ms
    const GestureResult& r = mListener.results.back();
    EXPECT_EQ(0.6, r.range);
    EXPECT_EQ(0.0, r.angle);
    EXPECT_NEAR(0.0, r.lateral, 1e-12);
    // The velocity comes from the last interval alone: 0.1 m / 0.05 s = 2.0, where the whole 100
    // ms would give 1.0. The tolerance is needed because 0.6 - 0.5 is not exact in binary.
    EXPECT_NEAR(2.0, r.forward, 1e-12);
    EXPECT_EQ(77u, r.user);
}

TEST_F(CGestureRecognizeTest, EqualTimeStampsGiveFiniteValues) {
    const std::vector<Sample> sweep = Sweep({0.5, 30}, {0.5, -30}, 12);
    // A step of 0 leaves no time between samples, so a velocity divided by it unguarded would be
    // infinite or NaN.
    Feed(sweep, 0);
    Feed(sweep, 0);
    for (const GestureResult& r : mListener.results) {
        EXPECT_TRUE(std::isfinite(r.lateral));
        EXPECT_TRUE(std::isfinite(r.forward));
        EXPECT_EQ(0.0, r.lateral);
    }
}

TEST_F(CGestureRecognizeTest, ShortWindowLengthsUseTwo) {
    for (int length : {1, 0, -5}) {
        mRecognize.Reset(length);
        Feed(Sweep({0.5, 0}, {0.5, 10}, 5));
        for (const GestureResult& r : mListener.results) EXPECT_TRUE(std::isfinite(r.lateral));
    }
}

std::vector<std::string>* gTraceLines = nullptr;
void CollectTrace(void*, int level, const char* line, int) {
    if (gTraceLines != nullptr && level == DBG_LEVEL_INFO) gTraceLines->push_back(line);
}

TEST_F(CGestureRecognizeTest, TracesTheWindowOnceFull) {
    std::vector<std::string> lines;
    gTraceLines = &lines;
    DbgOutputAddCallback(CollectTrace, nullptr);
    // Feed increments before each Add, so the twelfth sample has index 2^40 + 11 = 1099511627787,
    // which a trace cut to 32 bits would print as 11.
    mFrame = (1ull << 40) - 1;
    Feed(Sweep({0.30, 0}, {0.60, 0}, 12));
    // The callback is removed and the pointer cleared before lines goes out of scope, so no later
    // trace can write to a dead vector.
    DbgOutputDelCallback(CollectTrace);
    gTraceLines = nullptr;
    std::vector<std::string> windows;
    for (const std::string& l : lines)
        if (l.find("uFrameIndex:") != std::string::npos) windows.push_back(l);
    ASSERT_EQ(1u, windows.size());
    const std::string expected =
        "uFrameIndex:1099511627787, X Move Distance = 0.000, Y Move Distance = 0.300, Speed = 0.446, "
        "Angle = 0.000, std angle = 0.000\r\n";
    // Only the end of the line is compared, since the trace channel may put a prefix before the
    // message. The size check keeps the subtraction below from wrapping.
    ASSERT_GE(windows[0].size(), expected.size());
    EXPECT_EQ(expected, windows[0].substr(windows[0].size() - expected.size()));
}
}  // namespace
