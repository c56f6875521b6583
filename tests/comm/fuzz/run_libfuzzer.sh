#!/usr/bin/env bash
# The file-transfer harnesses under libFuzzer: run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The server harness watches its scratch folder with the test support's folder snapshot.
export FUZZ_EXTRA_SOURCES="${FUZZ_EXTRA_SOURCES:-} $here/../../support/FolderSnapshot.cpp"
FUZZ_HARNESS_DIR=$here FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-1200} exec "$here/../../base/fuzz/run_libfuzzer.sh" "$@"
