#include "dataprocess/math/PhaseUnwrap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr double kPi = 3.141592653589793;
}

int PhaseUnwrap(const double* src, double* dst, int n, bool backward) {
    if (src == nullptr || dst == nullptr || n < 2) return 0;
    const int first = backward ? n - 1 : 0;
    const int dir = backward ? -1 : 1;
    // Jumps are judged on raw neighbours; dst may be src, so the raw value is kept aside.
    double previous = src[first];
    dst[first] = previous;
    int turns = 0, most = 0;
    for (int k = 1; k < n; ++k) {
        const int i = first + dir * k;
        const double raw = src[i];
        if (std::fabs(raw - previous) > kPi) {
            turns += previous > raw ? 1 : -1;
            most = std::max(most, std::abs(turns));
        }
        dst[i] = raw + 2.0 * kPi * turns;
        previous = raw;
    }
    return most;
}
