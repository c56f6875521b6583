/*
 * Checks Gauss_PolyFit in two ways: against points that lie exactly on a known polynomial, and
 * against the same least-squares problem solved separately in long double. Coefficients come
 * lowest power first, so index k belongs to x to the power k. The random test draws from a fixed
 * seed, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/base/PolyFit.h"

namespace {
// The same normal equations solved in long double, as an independent reference.
std::vector<long double> ReferenceFit(const std::vector<double>& x, const std::vector<double>& y, int degree) {
    const int m = degree + 1;
    // Each row holds m matrix entries plus the right-hand side in column m.
    std::vector<std::vector<long double>> A(m, std::vector<long double>(m + 1, 0));
    for (size_t i = 0; i < x.size(); ++i)
        for (int r = 0; r < m; ++r) {
            // Entry (r, c) sums x^(r+c) over the samples. For the points (0,1), (1,3), (2,5) and
            // degree 1 the rows become {3, 3, 9} and {3, 5, 13}, which solve to 1 and 2.
            for (int c = 0; c < m; ++c) A[r][c] += std::pow(static_cast<long double>(x[i]), r + c);
            A[r][m] += y[i] * std::pow(static_cast<long double>(x[i]), r);
        }
    for (int k = 0; k < m; ++k) {
        // Take the largest remaining entry of column k as pivot, so that a zero or tiny diagonal
        // entry is not divided by when a better row exists.
        int p = k;
        for (int r = k + 1; r < m; ++r)
            if (std::fabs(A[r][k]) > std::fabs(A[p][k])) p = r;
        std::swap(A[k], A[p]);
        // Rows above the pivot are cleared too, so no back substitution is needed and one division
        // per row gives the result.
        for (int r = 0; r < m; ++r) {
            if (r == k) continue;
            const long double f = A[r][k] / A[k][k];
            for (int c = k; c <= m; ++c) A[r][c] -= f * A[k][c];
        }
    }
    std::vector<long double> coef(m);
    for (int k = 0; k < m; ++k) coef[k] = A[k][m] / A[k][k];
    return coef;
}
}  // namespace

TEST(PolyFit, ExactPoints) {
    const double x1[] = {0, 1, 2}, y1[] = {1, 3, 5};
    double c1[2];
    Gauss_PolyFit(3, x1, y1, 1, c1);
    EXPECT_NEAR(c1[0], 1, 1e-12);
    EXPECT_NEAR(c1[1], 2, 1e-12);
    const double x2[] = {-2, 0, 2}, y2[] = {4, 0, 4};
    double c2[3];
    Gauss_PolyFit(3, x2, y2, 2, c2);
    EXPECT_NEAR(c2[0], 0, 1e-12);
    EXPECT_NEAR(c2[1], 0, 1e-12);
    EXPECT_NEAR(c2[2], 1, 1e-12);

    // The sevens show that a negative degree or zero points leave the output alone.
    double untouched[2] = {7, 7};
    Gauss_PolyFit(3, x1, y1, -1, untouched);
    Gauss_PolyFit(0, x1, y1, 1, untouched);
    EXPECT_EQ(untouched[0], 7);
    // Two equal x values cannot fix a line: non-finite coefficients, no crash.
    const double same[] = {1, 1};
    double singular[2];
    Gauss_PolyFit(2, same, same, 1, singular);
    EXPECT_FALSE(std::isfinite(singular[0]) && std::isfinite(singular[1]));
}

TEST(PolyFit, RecoversPolynomialsAndMatchesLongDouble) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(-2, 2);
    for (int degree = 0; degree <= 4; ++degree) {
        std::vector<double> truth(static_cast<size_t>(degree + 1));
        for (double& t : truth) t = u(rng);
        std::vector<double> x, y, noisy;
        for (int i = 0; i < 25; ++i) {
            // Runs from -1.5 to 1.5 in steps that a double holds exactly.
            x.push_back(-1.5 + i * 0.125);
            double v = 0;
            // Horner's scheme from the highest power down: {1, 2} at x = 3 gives 2, then 2 * 3 + 1
            // = 7.
            for (int k = degree; k >= 0; --k) v = v * x.back() + truth[k];
            y.push_back(v);
            noisy.push_back(v + u(rng) * 0.1);
        }
        std::vector<double> c(truth.size());
        Gauss_PolyFit(25, x.data(), y.data(), degree, c.data());
        for (int k = 0; k <= degree; ++k) EXPECT_NEAR(c[k], truth[k], 1e-9) << "degree " << degree;

        Gauss_PolyFit(25, x.data(), noisy.data(), degree, c.data());
        // Noisy points have no exact coefficients to compare with, so the long double solution
        // stands in for them.
        const std::vector<long double> ref = ReferenceFit(x, noisy, degree);
        for (int k = 0; k <= degree; ++k) EXPECT_NEAR(c[k], static_cast<double>(ref[k]), 1e-9) << "degree " << degree;
    }
}
