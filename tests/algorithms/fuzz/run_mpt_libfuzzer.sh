#!/usr/bin/env bash
# The MPT detection-core harness alone: run_mpt_libfuzzer.sh [seconds]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec "$here/run_libfuzzer.sh" "${1:-60}" mpt_core_fuzz
