// The once-a-second estimation steps of the host vital-sign filter, called without its thread.
#include "dataprocess/algorithms/VS0AVitalSignEstimation.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using namespace vs0a;

namespace {
// Bins not listed get the floor value, and a bin listed twice keeps the later value. Bin numbers
// are not checked, so they must lie below kMotionLength.
std::vector<double> Spectrum(std::initializer_list<std::pair<int, double>> bins, double floor = 0.0) {
    std::vector<double> m(kMotionLength, floor);
    for (auto [bin, value] : bins) m[static_cast<size_t>(bin)] = value;
    return m;
}
}  // namespace

TEST(VS0AEstimation, BreathPeakAndEstimate) {
    struct Case {
        const char* name;
        std::vector<double> m;
        int peak;
        double estimate;
    };
    // A bin is worth 4 per minute, and the estimate is the mean rate of the peak and its two
    // neighbours weighted by magnitude. In the first case that is (80 + 16 + 72) / 8 = 21. For a
    // peak in bin 1 the peak itself stands in for bin 0, which gives 32 / 7, about 4.57.
    const Case cases[] = {
        {"peak in bin 5", Spectrum({{4, 1}, {5, 4}, {6, 3}}), 5, (4 * 20 + 1 * 16 + 3 * 24) / 8.0},
        {"bin 9 above bins 1 to 8", Spectrum({{3, 5}, {8, 2}, {9, 6}, {10, 2}}), 9, (6 * 36 + 2 * 32 + 2 * 40) / 10.0},
        {"bin 9 equal to the best of 1 to 8 is not taken", Spectrum({{3, 6}, {9, 6}}), 3, 12.0},
        {"bin 1 weighs itself twice", Spectrum({{1, 3}, {2, 1}}), 1, (4 * 3 + 4 * 3 + 8 * 1) / 7.0},
        {"equal bins: the first wins", Spectrum({{2, 5}, {6, 5}}), 2, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BreathPeak(c.m.data()), c.peak);
        EXPECT_NEAR(BreathEstimate(c.m.data(), c.peak), c.estimate, 1e-12);
    }
}

TEST(VS0AEstimation, EmptyBreathBandGivesNoEstimate) {
    // Bins 1 to 10 all 0: 0/0 must not enter the estimates.
    std::vector<double> m = Spectrum({{0, 50}, {30, 20}});
    const int peak = BreathPeak(m.data());
    std::vector<double> estimates(kEstimateCount, kStartBreathEstimate);
    AppendEstimate(estimates.data(), BreathEstimate(m.data(), peak));
    EXPECT_EQ(estimates, std::vector<double>(kEstimateCount, kStartBreathEstimate));
    // Zero heart bins give minus infinity decibels.
    std::vector<double> heart = Spectrum({});
    AppendEstimate(estimates.data(), HeartEstimate(heart.data()));
    // Positive infinity has to be dropped like NaN, so the check is for a finite number and not
    // just for NaN.
    AppendEstimate(estimates.data(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(estimates, std::vector<double>(kEstimateCount, kStartBreathEstimate));
    // A finite value still enters at the newest end after the rejected ones, so a rejection does
    // not block later seconds.
    AppendEstimate(estimates.data(), 21.0);
    EXPECT_EQ(estimates.back(), 21.0);
    EXPECT_EQ(estimates.front(), kStartBreathEstimate);
}

TEST(VS0AEstimation, RejectionChecks) {
    std::vector<double> motion(kMotionLength, 0.0);
    // This sets 100 values of magnitude 1.6, half of them negative, at the even places. A hundred
    // strong values are still accepted, and the 1.51 put at place 1 below is the one too many.
    for (int i = 0; i < 100; ++i) motion[static_cast<size_t>(2 * i)] = i % 2 ? 1.6 : -1.6;
    EXPECT_FALSE(MotionTooStrong(motion.data()));
    motion[1] = 1.51;
    EXPECT_TRUE(MotionTooStrong(motion.data()));

    EXPECT_TRUE(SpectrumTooWeak(Spectrum({}).data()));
    // The limit is 1.0 and belongs to the accepted side: 0.999 in bin 59 is too weak, 1.0 is
    // enough.
    EXPECT_TRUE(SpectrumTooWeak(Spectrum({{59, 0.999}}).data()));
    EXPECT_FALSE(SpectrumTooWeak(Spectrum({{59, 1.0}}).data()));
    // Only bins 0 to 59 count.
    EXPECT_TRUE(SpectrumTooWeak(Spectrum({{60, 100.0}}).data()));
}

TEST(VS0AEstimation, TrimmedMeanAndBreathJump) {
    std::vector<double> e(kEstimateCount);
    // 37 and 60 share no factor, so the values 0, 37, 14, 51 and so on hit each number from 0 to
    // 59 once, and the function gets them unsorted.
    for (int i = 0; i < kEstimateCount; ++i) e[static_cast<size_t>(i)] = (i * 37) % kEstimateCount;  // 0..59 shuffled
    EXPECT_DOUBLE_EQ(TrimmedMean(e.data()), (15 + 44) / 2.0);

    struct Case {
        const char* name;
        std::vector<double> newest;  // b54..b59
        bool jumped;
    };
    // In the third case the averages of the old and new three differ by 16, yet the jump is
    // refused because 21 - 6 is just 15. The comparison therefore goes by single values, not by
    // averages.
    const Case cases[] = {
        {"5 to 25", {5, 5, 5, 25, 25, 25}, true},
        {"steps of 15 exactly", {5, 5, 5, 20.5, 21, 21}, true},
        {"jump of 15 is not more than 15", {4, 5, 6, 21, 21, 21}, false},
        {"high side not above 20", {5, 5, 5, 21, 20, 19}, false},
        {"low side not below 10", {10, 10, 10, 30, 30, 30}, false},
        {"scattered high side", {5, 5, 5, 25, 45, 10}, false},
        {"down, not up", {25, 25, 25, 5, 5, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> estimates(kEstimateCount, 15.0);
        // The six values replace the newest end, and the 15.0 before them is neither below 10 nor
        // above 20.
        std::copy(c.newest.begin(), c.newest.end(), estimates.end() - 6);
        EXPECT_EQ(BreathJumped(estimates.data()), c.jumped);
    }
}
