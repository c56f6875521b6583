#!/usr/bin/env bash
# The stream decoders' harnesses under libFuzzer, built by the base area's script as the build's
# own targets: run_decoder_libfuzzer.sh [seconds] [harness...] (default: every stream decoder's
# harness; the result decoders' script beside this one runs the others).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FUZZ_HARNESS_DIR=$here FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096} exec "$here/../../base/fuzz/run_libfuzzer.sh" "${1:-60}" \
  "${@:2:99}" $([[ $# -gt 1 ]] || echo vorn_decoder_fuzz sarvo_decoder_fuzz raw_decoder_fuzz bist_decoder_fuzz \
  quillet_2dfft_fuzz quillet_2dfft_peak_fuzz vornv_1dfft_fuzz vornv_2dfft_fuzz)
