#!/usr/bin/env bash
# The algorithm kernels' harnesses (clutter filter, line tracker, MPT detection core) under
# libFuzzer, built by the base area's script as the build's own targets:
# run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FUZZ_HARNESS_DIR=$here FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-8192} exec "$here/../../base/fuzz/run_libfuzzer.sh" "$@"
