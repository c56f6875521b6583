#include "dataprocess/math/IIRFilter.h"

#include <cmath>

void IIRFilter(const double* x, double* y, int n, double* a, double* b, int order) {
    if (x == nullptr || y == nullptr || n <= 0) return;
    if (order <= 0 || a == nullptr || b == nullptr) {
        for (int i = 0; i < n; ++i) y[i] = 0.0;
        if (a != nullptr) a[0] = 1.0;
        return;
    }
    if (a[0] == 0.0) {
        // No normalisation is possible: leave the caller's arrays as they are.
        for (int i = 0; i < n; ++i) y[i] = 0.0;
        return;
    }
    if (std::fabs(a[0] - 1.0) > 1e-16) {
        const double a0 = a[0];
        for (int j = 0; j < order; ++j) {
            a[j] /= a0;
            b[j] /= a0;
        }
    }
    for (int i = 0; i < n; ++i) {
        const int last = i < order - 1 ? i : order - 1;
        // The j = 0 feedback term is left out: y[i] is not read before it is written.
        double sum = b[0] * x[i];
        for (int j = 1; j <= last; ++j) sum += b[j] * x[i - j] - a[j] * y[i - j];
        y[i] = sum;
    }
    a[0] = 1.0;
}
