#!/usr/bin/env bash
# The decoder harnesses under libFuzzer, through the base area's script with the pipeline and
# decoder sources they drive: run_decoder_libfuzzer.sh [seconds] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
export FUZZ_EXTRA_SOURCES="$(ls "$root"/dataprocess/acquisition/*.cpp "$root"/dataprocess/filters/*.cpp | tr '\n' ' ')"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-decoders} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "${1:-60}" "${@:2}"
