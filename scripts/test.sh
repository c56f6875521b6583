#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UBSan and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/check_platform_boundary.sh" "$root"
bash "$root/scripts/deps.sh"
source "$root/scripts/ccache_env.sh"
build=$root/build/asan
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOLT_SANITIZE=ON -DZOLT_BUILD_TESTS=ON -DZOLT_BUILD_BENCH=OFF
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
jobs=$(nproc)
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
