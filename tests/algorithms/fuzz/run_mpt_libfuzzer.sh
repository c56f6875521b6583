#!/usr/bin/env bash
# The MPT detection-core harness under libFuzzer, through the base area's script with the
# matrix and detection sources it drives: run_mpt_libfuzzer.sh [seconds]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
algorithms=$root/dataprocess/algorithms
export FUZZ_EXTRA_SOURCES="$(ls "$root"/dataprocess/math/*.cpp | tr '\n' ' ') $algorithms/MptCaCfar.cpp \
$algorithms/ApplyMTIFilter.cpp $algorithms/BGClusterRemove.cpp $algorithms/DetectRangeDopplerPeaks.cpp $algorithms/BuildRangeAngleMap.cpp \
$algorithms/SmoothMap3x3.cpp $algorithms/CFAR2D.cpp $algorithms/NormalizeAndDetect.cpp $algorithms/ClusterCells.cpp"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-mpt} FUZZ_EXTRA_LIBS="-lfftw3" \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-8192} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "${1:-60}" mpt_core_fuzz
