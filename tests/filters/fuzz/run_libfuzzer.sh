#!/usr/bin/env bash
# The result decoders' harnesses under libFuzzer, built through the base area's script as the
# build's own harness targets (their sources are whatever the library and test-support targets
# hold): run_libfuzzer.sh [seconds per harness] [harness...] (default: every result decoder's
# harness). The tree is shared with the stream decoders' script beside this one.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
FUZZ_FROM_TARGETS=1 FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-filters} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-8192} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "${1:-60}" "${@:2:99}" \
  $([[ $# -gt 1 ]] || echo vs10_record_fuzz vs0a_record_fuzz vs0b_record_fuzz gr_record_fuzz abd_record_fuzz \
    mtt_v0_record_fuzz mtt_v1_record_fuzz)
