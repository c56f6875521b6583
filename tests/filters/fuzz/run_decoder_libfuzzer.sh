#!/usr/bin/env bash
# The stream decoders' harnesses under libFuzzer, built through the base area's script as the
# build's own harness targets (their sources are whatever the library and test-support targets
# hold): run_decoder_libfuzzer.sh [seconds] [harness...] (default: every stream decoder's harness).
# The tree is shared with the result decoders' script beside this one.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
FUZZ_FROM_TARGETS=1 FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-filters} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "${1:-60}" \
  "${@:2:99}" $([[ $# -gt 1 ]] || echo vorn_decoder_fuzz sarvo_decoder_fuzz raw_decoder_fuzz bist_decoder_fuzz \
  quillet_2dfft_fuzz quillet_2dfft_peak_fuzz vornv_1dfft_fuzz vornv_2dfft_fuzz)
