#pragma once
// What Start may set up, in bytes, over the data filter and the process filters the record
// selects (each filter sizes its own planes and matrices).
#include <cstdint>

// An eighth of a modest 4 GiB host: the rest is left to the frames in flight (each as large as
// the decoder's output planes, a few of them queued before each filter) and to the host itself.
// The largest default profile needs under 13 MiB, a Sarvo chip at its register limits (4095
// chirps of 2047 samples) 256 MiB.
constexpr uint64_t RADAR_START_MAX_BYTES = uint64_t(512) << 20;
