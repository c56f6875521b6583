#pragma once
// Least-squares polynomial fit by the normal equations and Gaussian elimination.
#include "common/platform/zolt_common_export.h"

// coefficients[k] (degree + 1 values) multiplies x^k. A singular system gives non-finite
// coefficients; degree < 0 or n <= 0 does nothing.
ZOLT_COMMON_API void Gauss_PolyFit(int n, const double* x, const double* y, int degree, double* coefficients);
