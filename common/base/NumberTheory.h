#pragma once
// Integer number theory: divisors, multiples, factorials, combinations, bit counts and powers.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// Greatest common divisor; 1 when either value is 0 or negative.
ZOLT_COMMON_API int calc_gcd(int a, int b);
// Folded left to right; 1 for no values, the value itself for one.
ZOLT_COMMON_API int calc_gcd_array(const int* values, int count);
// b * (a / gcd(a, b)); 0 when the result does not fit an int.
ZOLT_COMMON_API int calc_lcm(int a, int b);
// Folded left to right; 1 for no values; 0 once a result does not fit an int.
ZOLT_COMMON_API int calc_lcm_array(const int* values, int count);
// n!; 1 for n <= 0; 0 above 20 (it would not fit 64 bits).
ZOLT_COMMON_API int64_t Factorial(int n);
// n! / (k! (n - k)!) with factorials of values below 1 taken as 1; 0 when it does not fit 64 bits.
ZOLT_COMMON_API int64_t calc_combine(int n, int k);
ZOLT_COMMON_API int GetOneBitCount(int value);

// Powers of base (1, base, base^2 ...). A base below 2, or a wanted power that does not fit an
// int, gives the value itself.
// The smallest power not below value.
ZOLT_COMMON_API int IncreaseToPowerOf(int value, int base);
// The largest power strictly below value; 1 when value <= 1.
ZOLT_COMMON_API int DecreaseToPowerOf(int value, int base);
// The nearer of the two powers around value, the lower one on a tie (or when the upper one does
// not fit).
ZOLT_COMMON_API int GetNearestPowerOf(int value, int base);
