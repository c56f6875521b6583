/*
 * Tests an inversion that overwrites a row-major square array and returns 1 on success or 0 when
 * no pivot passes the given limit. Small cases pin down the pivot search and the edge cases, and
 * random matrices are compared with numpy. Two helpers for complex cells are checked at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"
#include "dataprocess/math/ComplexCellFunctions_internal.h"
#include "dataprocess/math/GaussJordanInverse_internal.h"

TEST(GaussJordanInverse, PivotSearchInvertsAZeroCorner) {
    // The first diagonal element is 0, so elimination can only start after choosing another pivot.
    double a[] = {0, 2, 1, 0};
    ASSERT_EQ(1, GaussJordanInverse(2, a, 1e-16));
    // Zeros may come out as -0; == treats both alike.
    EXPECT_EQ(0.0, a[0]);
    EXPECT_EQ(1.0, a[1]);
    EXPECT_EQ(0.5, a[2]);
    EXPECT_EQ(0.0, a[3]);
}

TEST(GaussJordanInverse, SmallCases) {
    // The second row is twice the first, so the second pivot is 4 - 2 * 2 = 0.
    double singular[] = {1, 2, 2, 4};
    EXPECT_EQ(0, GaussJordanInverse(2, singular, 1e-16));

    double one[] = {2};
    ASSERT_EQ(1, GaussJordanInverse(1, one, 1e-16));
    EXPECT_EQ(0.5, one[0]);

    double tiny[] = {1e-17};
    EXPECT_EQ(0, GaussJordanInverse(1, tiny, 1e-16));

    double zeros[] = {0, 0, 0, 0};
    // A zero pivot is refused even when the limit itself is 0.
    EXPECT_EQ(0, GaussJordanInverse(2, zeros, 0.0));

    double untouched[] = {7};
    EXPECT_EQ(1, GaussJordanInverse(0, untouched, 1e-16));
    EXPECT_EQ(1, GaussJordanInverse(-3, untouched, 1e-16));
    EXPECT_EQ(1, GaussJordanInverse(0, nullptr, 1e-16));
    EXPECT_EQ(7.0, untouched[0]);

    // Comparisons with NaN are false, so a check that only asks whether a pivot is too small would
    // accept it.
    double withNan[] = {NAN, NAN, NAN, NAN};
    EXPECT_EQ(0, GaussJordanInverse(2, withNan, 1e-16));
}

TEST(GaussJordanInverse, AgreesWithNumpyOnRandomMatrices) {
    std::mt19937 rng(4071);
    NumpyBatch numpy;
    std::vector<std::pair<CComplexMat, int>> jobs;
    for (int n = 3; n <= 8; ++n) {
        for (int repeat = 0; repeat < 4; ++repeat) {
            CComplexMat m = RandomMatrix(rng, n, n);
            // The inversion runs on a copy, because numpy needs the unchanged m.
            std::vector<double> a(static_cast<size_t>(n) * n);
            m.FetchDataArray(a.data(), nullptr);
            ASSERT_EQ(1, GaussJordanInverse(n, a.data(), 1e-16));
            CComplexMat inverse(n, n, 1, 0.0, 0.0);
            inverse.FillDataArray(a.data(), nullptr);
            jobs.emplace_back(inverse, numpy.Add("inv_real", {m}));
        }
    }
    // The batch runs once for the queued matrices; results can be read only afterwards, by the
    // number that Add returned.
    ASSERT_TRUE(numpy.Run());
    for (const auto& job : jobs) EXPECT_TRUE(NearMatrix(job.first, numpy.Result(job.second), 1e-12));
}

TEST(ComplexCellFunctions, ModulusAndRealPart) {
    EXPECT_EQ(5.0, GetComplexModulus(tagComplex{3, -4}));
    EXPECT_EQ(3.0, GetComplexRealPart(tagComplex{3, -4}));
    // No scaling: the squares overflow where hypot would not.
    EXPECT_TRUE(std::isinf(GetComplexModulus(tagComplex{1e200, 1e200})));
}
