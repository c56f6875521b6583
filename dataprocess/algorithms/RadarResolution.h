#pragma once
// Physical size of one range bin and one Doppler bin, from the chirp configuration of a radar
// parameter record. Pure functions: a record with zero sizes or no sample on the ramp gives a
// non-finite result, which the process filters check when they start.
#include "dataprocess/parameter/RadarParameter.h"

// Metres per bin of the range FFT.
double GetRangeResolution(const tagRADARPARAMETER* parameter);
// Metres per second per bin of the Doppler FFT.
double GetVelocityResolution(const tagRADARPARAMETER* parameter);
// The first configuration key that keeps the range resolution from being finite and positive
// (frame time included, which every resolution-based filter divides by), or null.
const char* RadarRangeResolutionFailedKey(const tagRADARPARAMETER* parameter);
