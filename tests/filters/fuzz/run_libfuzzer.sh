#!/usr/bin/env bash
# The result decoders' harnesses under libFuzzer, built by the base area's script as the build's
# own targets: run_libfuzzer.sh [seconds per harness] [harness...] (default: every result decoder's
# harness; the stream decoders' script beside this one runs the others).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FUZZ_HARNESS_DIR=$here FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-8192} exec "$here/../../base/fuzz/run_libfuzzer.sh" "${1:-60}" \
  "${@:2:99}" $([[ $# -gt 1 ]] || echo vs10_record_fuzz vs0a_record_fuzz vs0b_record_fuzz gr_record_fuzz abd_record_fuzz \
    mtt_v0_record_fuzz mtt_v1_record_fuzz)
