#pragma once
// Physical size of one range bin and one Doppler bin, from the chirp configuration of a radar
// parameter record. Pure functions: a record with zero sizes or no sample on the ramp gives a
// non-finite result, which the process filters check when they start.
#include "dataprocess/parameter/RadarParameter.h"

// Metres per bin of the range FFT.
double GetRangeResolution(const tagRADARPARAMETER* parameter);
// Metres per second per bin of the Doppler FFT.
double GetVelocityResolution(const tagRADARPARAMETER* parameter);

// The configuration key of the first value that keeps GetRangeResolution from a finite,
// positive result ("chirpUpTimeUS" when none of the sizes is to blame).
const char* RangeResolutionFailedKey(const tagRADARPARAMETER* parameter);
