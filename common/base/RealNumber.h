#pragma once
// Small real-number helpers: a fast inverse square root and a comparison to a number of decimals.
#include "common/platform/zolt_common_export.h"

// Approximate 1/sqrt(x): the bit-level first guess and one Newton step, in single precision.
ZOLT_COMMON_API float FastInvSqrt(float x);
// 0 when a and b agree after rounding (halves away from zero) to that many decimals (at most 18),
// 1 when they differ.
ZOLT_COMMON_API int CompareValueByDecimal(double a, double b, int decimals);
