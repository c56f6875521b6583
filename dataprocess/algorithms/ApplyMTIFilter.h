#pragma once
// Moving-target indication of the MPT filter over its eight virtual channels, frame after frame.
#include "dataprocess/math/CComplexMat.h"

constexpr int kMptVirtualChannels = 8;

// A and M: the channels' chirps x range-bin matrices (M may be A), of which only the first
// chirpRows rows carry chirps (with transmitters taking turns a channel gets every Tx count-th
// chirp, and the rows after stay empty). A non-zero mtiFuncType runs the two-stage exponential
// background filter (alpha, beta) with state1 and state2 over those rows; type 0 subtracts
// state0, the previous frame's mean chirp, and then stores the mean of this frame's chirps. Rows
// of M that carry no chirp become 0: a still echo must not leave a step across the Doppler rows.
// The states hold one row per channel and one column per range bin, and persist across frames.
// Cells beyond any of the matrices are left alone.
void ApplyMTIFilter(const CComplexMat* A, int chirpRows, int mtiFuncType, double alpha, double beta,
                    CComplexMat& state0, CComplexMat& state1, CComplexMat& state2, CComplexMat* M);
