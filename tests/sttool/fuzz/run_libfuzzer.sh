#!/usr/bin/env bash
# The test tool's picture loader harness under libFuzzer, built by the base area's script as the
# build's own target: run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FUZZ_HARNESS_DIR=$here FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-16384} exec "$here/../../base/fuzz/run_libfuzzer.sh" "$@"
