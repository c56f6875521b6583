#pragma once
// Removes 2-pi jumps from a sequence of phases.
#include "dataprocess/zolt_dataprocess_export.h"

// Writes n unwrapped phases into dst (which may be src) and returns the largest number of whole
// turns added to any sample; n < 2 writes nothing and gives 0. backward walks from the end.
ZOLT_DATAPROCESS_API int PhaseUnwrap(const double* src, double* dst, int n, bool backward);
