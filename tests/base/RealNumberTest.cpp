/*
 * Checks FastInvSqrt bit for bit and CompareValueByDecimal on a table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/base/RealNumber.h"

namespace {
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
}  // namespace

TEST(RealNumber, FastInvSqrtBits) {
    EXPECT_EQ(Bits(FastInvSqrt(1.0f)), 0x3F7F910Fu);
    // Four times the argument halves the result: same mantissa, exponent one lower.
    EXPECT_EQ(Bits(FastInvSqrt(4.0f)), 0x3EFF910Fu);
    EXPECT_EQ(Bits(FastInvSqrt(100.0f)), 0x3DCC7B79u);
    EXPECT_NEAR(FastInvSqrt(2.0f), 0.70710678f, 0.002f);
    FastInvSqrt(-1.0f);  // no signed overflow in the bit trick
}

TEST(RealNumber, CompareByDecimals) {
    // 0 means equal, 1 different. The difference counts, not the rounded values: with no decimals
    // 1.5 and 2.4 are 0.9 apart and equal, while 1.5 and 2.5 are a whole unit apart.
    struct Case { double a, b; int decimals, expected; } cases[] = {
        {1.234, 1.2341, 3, 0}, {1.234, 1.2341, 4, 1}, {1.5, 2.4, 0, 0}, {1.5, 2.5, 0, 1}, {-1.5, -2.4, 0, 0},
        {1.0, 1.0 + 1e-12, 11, 0}, {1.0, 1.0 + 1e-10, 12, 1},  // factors beyond 32 bits
        {1e300, 1e300, 18, 0}, {1e300, -1e300, 18, 1}, {0.1, 0.1, 30, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareValueByDecimal(c.a, c.b, c.decimals), c.expected) << c.a << " " << c.b << " " << c.decimals;
}
