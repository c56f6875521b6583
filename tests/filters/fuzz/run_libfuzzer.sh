#!/usr/bin/env bash
# The result decoders' harnesses under libFuzzer, through the base area's script with the
# pipeline, filter and algorithm sources they drive: run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
dp=$root/dataprocess
export FUZZ_EXTRA_SOURCES="$(ls "$dp"/acquisition/*.cpp "$dp"/acquisition/devices/*.cpp "$dp"/filters/*.cpp \
"$dp"/math/*.cpp | tr '\n' ' ') $dp/algorithms/RadarResolution.cpp $dp/algorithms/CGestureCombiner.cpp \
$dp/algorithms/GestureClock.cpp"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-filters} \
  FUZZ_EXTRA_LIBS="-lfftw3 -lz -lusb-1.0" FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-8192} \
  exec "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
