/*
 * Checks the angle computed from eight complex samples against a closed formula: a phase step of
 * k/64 turn per channel must give asin(-k / 35.2). The input is 64 columns wide, and the tests
 * read the matrices directly to see that the columns after the samples stay zero and that a second
 * Init starts afresh.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dataprocess/math/CCalc8ChannelPhase_internal.h"

namespace {
const double kPi = 3.141592653589793;

bool PaddingIsZero(const CCalc8ChannelPhase& calc) {
    for (int k = 8; k < 64; ++k) {
        const tagComplex c = calc.mInput.GetOneValue(0, k);
        if (c.re != 0.0 || c.im != 0.0) return false;
    }
    return true;
}
} // namespace

TEST(CCalc8ChannelPhase, NeedsInitAndSamples) {
    CCalc8ChannelPhase calc;
    const tagComplex samples[8] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    // Without Init, or with null samples, the result is 0.0. Equal samples give 0.0 too, so the
    // value alone does not tell a caller which case it was.
    EXPECT_EQ(0.0, calc.CalcAngle(samples));
    calc.Init();
    EXPECT_EQ(0.0, calc.CalcAngle(nullptr));
    EXPECT_EQ(64, calc.mInput.nCols);
    EXPECT_EQ(64, calc.mOutput.nCols);
    EXPECT_TRUE(PaddingIsZero(calc));
}

TEST(CCalc8ChannelPhase, PhaseStepsGiveTheirAngle) {
    CCalc8ChannelPhase calc;
    calc.Init();
    const tagComplex equal[8] = {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}};
    EXPECT_EQ(0.0, calc.CalcAngle(equal));
    for (int k = -10; k <= 10; ++k) {
        tagComplex samples[8];
        for (int c = 0; c < 8; ++c) {
            const double phase = 2 * kPi * k * c / 64;
            samples[c] = tagComplex{std::cos(phase), std::sin(phase)};
        }
        EXPECT_NEAR(std::asin(-k / 35.2), calc.CalcAngle(samples), 1e-15) << k;
    }
    tagComplex three[8];
    for (int c = 0; c < 8; ++c) three[c] = tagComplex{std::cos(2 * kPi * 3 * c / 64), std::sin(2 * kPi * 3 * c / 64)};
    // The formula's value for k = 3, asin(-3 / 35.2), as a fixed number.
    EXPECT_NEAR(-0.0853307888, calc.CalcAngle(three), 1e-10);
    EXPECT_TRUE(PaddingIsZero(calc));

    // All zeros: the first bin wins.
    const tagComplex zeros[8] = {};
    // This is asin(32 / 35.2), so the first bin stands for step -32.
    EXPECT_DOUBLE_EQ(1.141096660643472, calc.CalcAngle(zeros));
}

TEST(CCalc8ChannelPhase, InitAgainRebuilds) {
    CCalc8ChannelPhase calc;
    calc.Init();
    tagComplex samples[8];
    for (int c = 0; c < 8; ++c) samples[c] = tagComplex{std::cos(2 * kPi * 5 * c / 64), std::sin(2 * kPi * 5 * c / 64)};
    const double first = calc.CalcAngle(samples);
    calc.Init();
    EXPECT_TRUE(PaddingIsZero(calc));
    // Init has to clear the output of the calculation before it.
    EXPECT_EQ(0.0, calc.mOutput.GetOneValue(0, 40).re);
    EXPECT_EQ(first, calc.CalcAngle(samples));
    EXPECT_NEAR(std::asin(-5 / 35.2), first, 1e-15);
}
