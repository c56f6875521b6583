/*
 * Checks PhaseUnwrap with hand-worked phases and against numpy, forward, backward and in place. A
 * jump of more than pi between neighbours adds or removes one turn of 2 pi for the samples that
 * follow; the backward pass does the same starting from the last sample, which then keeps its
 * value. The return value is the largest number of turns applied in either direction. The numpy
 * comparison queues its jobs first and reads the results only after one Run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"
#include "dataprocess/math/PhaseUnwrap.h"

namespace {
constexpr double kTwoPi = 2.0 * 3.141592653589793;
}

TEST(PhaseUnwrap, PartExamples) {
    const double src[3] = {3.0, -3.0, -2.9};
    double fwd[3], back[3];
    // From 3.0 to -3.0 the step is -6, below -pi, so the later two samples gain 2 pi. Backward,
    // the last two stay and 3.0 loses 2 pi instead.
    EXPECT_EQ(PhaseUnwrap(src, fwd, 3, false), 1);
    EXPECT_EQ(fwd[0], 3.0);
    EXPECT_EQ(fwd[1], -3.0 + kTwoPi);
    EXPECT_EQ(fwd[2], -2.9 + kTwoPi);
    EXPECT_EQ(PhaseUnwrap(src, back, 3, true), 1);
    EXPECT_EQ(back[0], 3.0 - kTwoPi);
    EXPECT_EQ(back[1], -3.0);
    EXPECT_EQ(back[2], -2.9);
}

TEST(PhaseUnwrap, ShortOrMissingInputWritesNothing) {
    double one[1] = {5.0}, out[1] = {7.0};
    EXPECT_EQ(PhaseUnwrap(one, out, 1, false), 0);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(PhaseUnwrap(one, out, 0, true), 0);
    EXPECT_EQ(PhaseUnwrap(nullptr, out, 4, false), 0);
    EXPECT_EQ(PhaseUnwrap(one, nullptr, 4, false), 0);
}

TEST(PhaseUnwrap, CountsTheLargestTurn) {
    // Two drops of almost 2 pi, then one rise back: 2 turns at most.
    const double src[6] = {3.0, -3.0, 0.0, 3.0, -3.0, 3.0};
    double out[6];
    // The turns run 0, 1, 1, 1, 2, 1: the result is the peak 2, not the final 1.
    EXPECT_EQ(PhaseUnwrap(src, out, 6, false), 2);
    EXPECT_EQ(out[4], -3.0 + 2 * kTwoPi);
    EXPECT_EQ(out[5], 3.0 + kTwoPi);
    const double rising[5] = {-3.0, 3.0, -3.0, 3.0, -3.0};
    // Here the turns run 0, -1, 0, -1, 0, so the returned 1 is a magnitude.
    EXPECT_EQ(PhaseUnwrap(rising, out, 5, false), 1);
    const double spiral[5] = {0.0, 2.0, -2.2, -0.1, 2.0};
    EXPECT_EQ(PhaseUnwrap(spiral, out, 5, false), 1);
    const double drops[4] = {3.0, -3.0, -3.0 + 0.0, -3.0};
    EXPECT_EQ(PhaseUnwrap(drops, out, 4, true), 1);
}

TEST(PhaseUnwrap, EqualsNumpyForwardBackwardAndInPlace) {
    std::mt19937 rng(31);
    // True steps stay below pi. A wrapped step therefore shows as at most 2.5 or at least 2 pi -
    // 2.5 = 3.78, well clear of the pi threshold.
    std::uniform_real_distribution<double> step(-2.5, 2.5);
    NumpyBatch numpy;
    struct Job {
        CComplexMat fwd, back, inPlace;
        int iFwd, iBack;
    };
    std::vector<Job> jobs;
    for (int n : {2, 3, 10, 100, 1000}) {
        // A drifting phase wrapped into (-pi, pi]: many 2 pi jumps in both directions.
        CComplexMat raw(1, n, 1, 0.0, 0.0);
        double phase = 0.0;
        std::vector<double> src(n), fwd(n), back(n), inPlace(n);
        for (int i = 0; i < n; ++i) {
            phase += step(rng);
            src[i] = std::remainder(phase, kTwoPi);
            raw.SetOneValue(0, i, src[i], 0.0);
        }
        PhaseUnwrap(src.data(), fwd.data(), n, false);
        PhaseUnwrap(src.data(), back.data(), n, true);
        inPlace = src;
        PhaseUnwrap(inPlace.data(), inPlace.data(), n, false);
        Job j{CComplexMat(1, n, 1, 0.0, 0.0), CComplexMat(1, n, 1, 0.0, 0.0), CComplexMat(1, n, 1, 0.0, 0.0), 0, 0};
        j.fwd.FillDataArray(fwd.data(), nullptr);
        j.back.FillDataArray(back.data(), nullptr);
        j.inPlace.FillDataArray(inPlace.data(), nullptr);
        j.iFwd = numpy.Add("unwrap", {raw});
        j.iBack = numpy.Add("unwrap_backward", {raw});
        jobs.push_back(j);
    }
    ASSERT_TRUE(numpy.Run());
    for (const Job& j : jobs) {
        EXPECT_TRUE(NearMatrix(j.fwd, numpy.Result(j.iFwd), 1e-12));
        EXPECT_TRUE(NearMatrix(j.back, numpy.Result(j.iBack), 1e-12));
        // Zero tolerance: working in place must give the very same numbers as a separate output.
        EXPECT_TRUE(NearMatrix(j.inPlace, j.fwd, 0.0));
    }

    // Backward in place, the unwrapped values are about {3, 3.283, 3.383, 3.1}. The step at 3.0
    // must be judged against the original -3.0; against the rewritten 3.283 no jump would be seen
    // and the turn would wrongly be kept.
    std::vector<double> back = {3.0, -3.0, -2.9, 3.1};
    std::vector<double> copy = back, expected(4);
    PhaseUnwrap(copy.data(), expected.data(), 4, true);
    PhaseUnwrap(back.data(), back.data(), 4, true);
    EXPECT_EQ(back, expected);
}
