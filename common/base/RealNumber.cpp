#include "common/base/RealNumber.h"

#include <cmath>
#include <cstdint>
#include <cstring>

float FastInvSqrt(float x) {
    int32_t i;
    std::memcpy(&i, &x, sizeof(i));
    // Unsigned difference: a negative x would overflow the signed one.
    i = static_cast<int32_t>(0x5F3759DFu - static_cast<uint32_t>(i >> 1));
    float y;
    std::memcpy(&y, &i, sizeof(y));
    const float half = 0.5f * x;
    return y * (1.5f - half * y * y);
}

int CompareValueByDecimal(double a, double b, int decimals) {
    // A 64-bit factor: 10^10 and beyond no longer fit 32 bits.
    int64_t factor = 1;
    for (int i = 0; i < decimals && i < 18; ++i) factor *= 10;
    const double f = static_cast<double>(factor);
    // Compared as rounded reals: the same as 64-bit integers wherever those hold the values,
    // and still sound where they would not.
    return std::round(f * a) == std::round(f * b) ? 0 : 1;
}
