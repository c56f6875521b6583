#pragma once
// Removes spikes from a series: samples that jump by maxStep or more, or lie outside twice the
// spread around the trimmed mean, are replaced by straight lines between accepted neighbours.
#include "common/platform/zolt_common_export.h"

// The input is not modified. Returns 1 when at most a third of the samples had to be replaced;
// 0 otherwise, and 0 without writing output for fewer than 3 samples or when no stretch of at
// least two good steps exists.
ZOLT_COMMON_API int SmoothData(const double* input, double* output, int count, double maxStep);
