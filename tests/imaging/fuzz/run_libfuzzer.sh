#!/usr/bin/env bash
# The GIF decoder's harness under libFuzzer, through the base area's script with the imaging
# sources and giflib: run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
export FUZZ_EXTRA_SOURCES="$(ls "$root"/common/imaging/*.cpp | tr '\n' ' ')"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-imaging} \
  FUZZ_EXTRA_LIBS="-lgif" FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096} \
  exec "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
