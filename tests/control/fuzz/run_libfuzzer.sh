#!/usr/bin/env bash
# The control area's harnesses under libFuzzer (a recording folder from elsewhere replayed through
# the control object), through the base area's script with every source of the data-processing
# library: run_libfuzzer.sh [seconds per harness] [harness...]. An input is a configuration text
# and a data file, so inputs may be long; the objects are shared with the process filters'
# harnesses.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/tests/processing/fuzz/dataprocess_sources.sh"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-dataprocess} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-131072} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
