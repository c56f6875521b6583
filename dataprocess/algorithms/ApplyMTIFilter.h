#pragma once
// Moving-target indication of the MPT filter over its eight virtual channels, frame after frame.
#include "dataprocess/math/CComplexMat.h"

constexpr int kMptVirtualChannels = 8;

// A and M: the channels' chirps x range-bin matrices (M may be A). A non-zero mtiFuncType runs
// the two-stage exponential background filter (alpha, beta) with state1 and state2; type 0
// subtracts state0, the previous frame's mean chirp, and then stores this frame's mean chirp.
// The states hold one row per channel and one column per range bin, and persist across frames.
// Cells beyond any of the matrices are left alone.
void ApplyMTIFilter(const CComplexMat* A, int mtiFuncType, double alpha, double beta, CComplexMat& state0,
                    CComplexMat& state1, CComplexMat& state2, CComplexMat* M);
