#pragma once
// Detection of the MPT filter's accumulated range-angle map: normalised to its peak, turned into
// dB, and searched with the two-dimensional CA-CFAR.
#include "dataprocess/math/CComplexMat.h"

// E = energy in dB (CComplexMat::EnergyTo) of Z with real parts (re + 1) / (peak + 1) + 1 and
// imaginary parts kept; E is re-made with Z's shape (empty for an empty Z). E may be Z.
void NormalizeMapEnergy(const CComplexMat& Z, CComplexMat& E);

// CFAR2D of Z's normalised energy; detection receives its mask (Z's shape). Z is left as it is.
void NormalizeAndDetect(const CComplexMat& Z, double pfa, CComplexMat& detection);
