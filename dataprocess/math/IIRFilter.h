#pragma once
// Direct-form IIR filter over one block with zero initial conditions. a[0] is the coefficient of
// y[i]; the caller's a and b are normalised in place so that a[0] becomes 1.
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_API void IIRFilter(const double* x, double* y, int n, double* a, double* b, int order);
