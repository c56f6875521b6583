/*
 * Builds sums of powers of x, turns them into a square linear system and solves that by
 * elimination and back substitution. The coefficients are written only in the last loop, from the
 * highest power down, because each one needs those above it.
 */
#include "common/base/PolyFit.h"

#include <cmath>
#include <utility>
#include <vector>

void Gauss_PolyFit(int n, const double* x, const double* y, int degree, double* coefficients) {
    if (n <= 0 || degree < 0 || x == nullptr || y == nullptr || coefficients == nullptr) return;
    const int m = degree + 1;
    // S[k] sums x^k and B[k] sums y * x^k: the points (0,1) and (1,3) with degree 1 give S = {2,
    // 1, 1} and B = {4, 3}, which solve to 1 + 2x.
    std::vector<double> S(static_cast<size_t>(2 * degree + 1), 0.0), B(static_cast<size_t>(m), 0.0);
    for (int i = 0; i < n; ++i) {
        double p = 1.0;
        for (int j = 0; j <= 2 * degree; ++j) {
            S[j] += p;
            p *= x[i];
        }
        double q = y[i];
        for (int j = 0; j <= degree; ++j) {
            B[j] += q;
            q *= x[i];
        }
    }
    std::vector<double> A(static_cast<size_t>(m) * m);
    auto at = [&](int r, int c) -> double& { return A[static_cast<size_t>(r) * m + c]; };
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c) at(r, c) = S[r + c];

    for (int k = 0; k < m - 1; ++k) {
        int pivot = k;
        for (int r = k + 1; r < m; ++r)
            if (std::fabs(at(r, k)) > std::fabs(at(pivot, k))) pivot = r;
        if (pivot != k) {
            for (int c = 0; c < m; ++c) std::swap(at(k, c), at(pivot, c));
            std::swap(B[k], B[pivot]);
        }
        for (int r = k + 1; r < m; ++r) {
            // Column k is left uncleared below the pivot: B[r] still needs at(r, k), and back
            // substitution reads only the diagonal and above.
            for (int c = k + 1; c < m; ++c) at(r, c) -= at(k, c) * at(r, k) / at(k, k);
            B[r] -= at(r, k) * B[k] / at(k, k);
        }
    }
    for (int i = m - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int j = i + 1; j < m; ++j) sum += at(i, j) * coefficients[j];
        coefficients[i] = (B[i] - sum) / at(i, i);
    }
}
