#pragma once
// What one frame may ask of the filters at Start. The decoders, the object detector and the
// other process filters size their planes and matrices from the frame geometry alone, so a
// configuration from elsewhere with a huge one would take minutes and gigabytes before a single
// block is read.
#include <cstdint>
#include <string>

#include "dataprocess/parameter/RadarParameter.h"

// The record's own arithmetic stops here: the widest chip (type 6) gives 4096 / chirps 2-D FFT
// columns, none above 4096 chirps.
constexpr int RADAR_FRAME_MAX_CHIRPS = 4096;
// Twice the longest chirp any chip profile samples (2048 raw samples).
constexpr int RADAR_FRAME_MAX_SAMPLES = 4096;
// Complex values of one frame over all Tx x Rx channels: four times the largest profile (128
// chirps of 128 samples on 16 channels), and what the object detector's matrices still set up
// in a few seconds.
constexpr int64_t RADAR_FRAME_MAX_VALUES = int64_t(1) << 20;

// True when chirpsPerFrame, samplesPerChirp and their product with the Tx x Rx channels are
// within the bounds above. Otherwise false, with *reason naming the field (or the product) and
// its bound, as "chirpsPerFrame(200000) above 4096".
bool RadarParameter_FrameWithinBounds(const tagRADARPARAMETER& parameter, std::string* reason);
