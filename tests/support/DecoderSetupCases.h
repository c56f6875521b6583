#pragma once
// Named set-ups of the Vorn and Sarvo record decoders: each decoder's own tests and the
// stream-cut table run the same list.
#include <utility>
#include <vector>

#include "tests/support/RadarSarvoStreamGenerator.h"
#include "tests/support/RadarVornStreamGenerator.h"

namespace zolt_test {

using VornDecodeCase = std::pair<const char*, VornStreamSettings>;
using SarvoDecodeCase = std::pair<const char*, SarvoStreamSettings>;

// Raw, FFT and map records, dense and sparse, one and three Tx rows, decimation, averaging and
// remapping, and rows long enough for the vector splits.
std::vector<VornDecodeCase> VornDecodeCases();
// Both byte orders, raw and FFT samples, two chips, decimation, the wave selections, averaging
// with a remapped pair.
std::vector<SarvoDecodeCase> SarvoDecodeCases();

}  // namespace zolt_test
