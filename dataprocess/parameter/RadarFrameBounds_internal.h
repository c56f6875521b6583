#pragma once
// The frame geometry a chip can ask for. The decoders and the process filters size their planes
// and matrices from it at Start, so a configuration from elsewhere with a huge one would take
// minutes and gigabytes before a single block is read; what the filters that are on would set
// up in all is bounded by the control object (RadarStartMemory_internal.h).
#include <string>

#include "dataprocess/parameter/RadarParameter.h"

// The record's own arithmetic stops here: the widest chip (type 6) gives 4096 / chirps 2-D FFT
// columns, none above 4096 chirps.
constexpr int RADAR_FRAME_MAX_CHIRPS = 4096;
// Twice the longest chirp any chip profile samples (2048 raw samples).
constexpr int RADAR_FRAME_MAX_SAMPLES = 4096;

// True when chirpsPerFrame and samplesPerChirp are within the bounds above. Otherwise false,
// with *reason naming the field and its bound, as "chirpsPerFrame(200000) above 4096".
bool RadarParameter_FrameWithinBounds(const tagRADARPARAMETER& parameter, std::string* reason);
