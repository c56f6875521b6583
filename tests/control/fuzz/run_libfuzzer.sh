#!/usr/bin/env bash
# The control area's harnesses under libFuzzer (a recording folder from elsewhere replayed through
# the control object), built by the base area's script as the build's own targets:
# run_libfuzzer.sh [seconds per harness] [harness...]. An input is a configuration text and a data
# file, so inputs may be long.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FUZZ_HARNESS_DIR=$here FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-131072} exec "$here/../../base/fuzz/run_libfuzzer.sh" "$@"
