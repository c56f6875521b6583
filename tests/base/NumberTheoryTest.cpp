/*
 * Checks integer helpers for divisors, multiples, factorials, combinations, bit counts and powers
 * of a base. Much of it fixes what happens outside the normal range: an overflow gives 0 in the
 * multiples, factorials and combinations, while the power functions fall back to the value itself
 * or to a lower power.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/base/NumberTheory.h"

TEST(NumberTheory, DivisorsAndMultiples) {
    EXPECT_EQ(calc_gcd(12, 18), 6);
    // With a zero or negative argument the result is 1, not the usual mathematical divisor.
    EXPECT_EQ(calc_gcd(0, 5), 1);
    EXPECT_EQ(calc_gcd(-4, 8), 1);
    EXPECT_EQ(calc_lcm(4, 6), 12);
    EXPECT_EQ(calc_lcm(0, 5), 0);
    EXPECT_EQ(calc_lcm(65536, 65537), 0);  // does not fit an int
    // Neighbouring numbers share no divisor, so the multiple is their product, 2147441940, which
    // is just below INT_MAX.
    EXPECT_EQ(calc_lcm(46340, 46341), 46340 * 46341);
    const int v[] = {12, 18, 8};
    EXPECT_EQ(calc_gcd_array(v, 3), 2);
    EXPECT_EQ(calc_gcd_array(v, 1), 12);
    EXPECT_EQ(calc_gcd_array(v, 0), 1);
    EXPECT_EQ(calc_lcm_array(v, 3), 72);
    EXPECT_EQ(calc_lcm_array(v, 0), 1);
    const int big[] = {65536, 65537, 3};
    // The first pair already overflows to 0, and the 3 that follows must not hide that.
    EXPECT_EQ(calc_lcm_array(big, 3), 0);
}

TEST(NumberTheory, FactorialsAndCombinations) {
    EXPECT_EQ(Factorial(20), 2432902008176640000LL);
    EXPECT_EQ(Factorial(0), 1);
    EXPECT_EQ(Factorial(-3), 1);
    // 20! is the largest factorial that fits in a signed 64-bit integer.
    EXPECT_EQ(Factorial(21), 0);
    // From n = 21 on, n! no longer fits although many results do, so dividing factorials would not
    // be enough. A k below 0 or above n gives 0.
    struct Case { int n, k; int64_t expected; } cases[] = {
        {5, 2, 10}, {20, 10, 184756}, {21, 10, 352716}, {50, 25, 126410606437752LL}, {66, 33, 7219428434016265740LL},
        {67, 33, 0},  // beyond 64 bits
        {100, 0, 1}, {100, 1, 100}, {100, 99, 100}, {30, 31, 0}, {30, -1, 0}, {3, 5, 0}, {0, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(calc_combine(c.n, c.k), c.expected) << c.n << " " << c.k;
}

TEST(NumberTheory, BitsAndPowers) {
    EXPECT_EQ(GetOneBitCount(0), 0);
    EXPECT_EQ(GetOneBitCount(0xF0F), 8);
    EXPECT_EQ(GetOneBitCount(-1), 32);
    // An exact power stays as it is going up but drops a step going down: 8 gives 8 and 4. A tie
    // goes to the lower power, as 6 is 2 away from both 4 and 8, while 20 is nearer to 27 than to
    // 9.
    struct Case { int value, base, up, down, nearest; } cases[] = {
        {5, 2, 8, 4, 4}, {8, 2, 8, 4, 8}, {6, 2, 8, 4, 4}, {7, 2, 8, 4, 8}, {1, 2, 1, 1, 1}, {0, 2, 1, 1, 1},
        {10, 3, 27, 9, 9}, {20, 3, 27, 9, 27},
        {9, 1, 9, 9, 9}, {9, 0, 9, 9, 9}, {9, -1, 9, 9, 9},  // no powers to speak of: the value itself
        {INT_MAX, 2, INT_MAX, 1 << 30, 1 << 30},  // 2^31 does not fit: the value, or the lower power
        {(1 << 30) + 1, 2, (1 << 30) + 1, 1 << 30, 1 << 30},
        {1 << 30, 2, 1 << 30, 1 << 29, 1 << 30},
        {1000000000, 10, 1000000000, 100000000, 1000000000},
        {1000000001, 10, 1000000001, 1000000000, 1000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncreaseToPowerOf(c.value, c.base), c.up) << c.value << " base " << c.base;
        EXPECT_EQ(DecreaseToPowerOf(c.value, c.base), c.down) << c.value << " base " << c.base;
        EXPECT_EQ(GetNearestPowerOf(c.value, c.base), c.nearest) << c.value << " base " << c.base;
    }
}
