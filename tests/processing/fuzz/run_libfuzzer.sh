#!/usr/bin/env bash
# The process filters' harnesses under libFuzzer, through the base area's script with every
# source of the data-processing library and the pipeline kit of the test support:
# run_libfuzzer.sh [seconds per harness] [harness...]. The objects are shared with the control
# area's harnesses (tests/control/fuzz/run_libfuzzer.sh), which build on the same sources.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/tests/processing/fuzz/dataprocess_sources.sh"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-dataprocess} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-256} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
