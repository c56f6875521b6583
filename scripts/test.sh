#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UBSan and runs every test. At the end it
# prints the build and test times and the ten slowest tests, so every CI log shows where time goes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/check_platform_boundary.sh" "$root"
bash "$root/scripts/check_dataprocess_floors.sh" "$root"
bash "$root/scripts/deps.sh"
source "$root/scripts/ccache_env.sh"
build=$root/build/asan
build_start=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOLT_SANITIZE=ON -DZOLT_BUILD_TESTS=ON -DZOLT_BUILD_BENCH=OFF
cmake --build "$build"
build_seconds=$((SECONDS - build_start))
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
jobs=$(nproc)
cd "$build"
test_start=$SECONDS
status=0
ctest --output-on-failure -j "$jobs" "$@" 2>&1 | tee ctest.log || status=$?
test_seconds=$((SECONDS - test_start))

echo
echo "Build time: ${build_seconds} s; test time: ${test_seconds} s"
echo "Ten slowest tests:"
grep -E '^ *[0-9]+/[0-9]+ Test +#' ctest.log |
  sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/' |
  sort -rn | awk 'NR <= 10 { printf "  %8.2f s  %s\n", $1, $2 }' || true
# awk reads to the end: a reader that stops early (head) would kill sort with SIGPIPE and, under
# pipefail, the whole script. The summary never changes the exit status.
# ctest's own closing lines last, where CI reads the count.
echo
grep -E '^[0-9]+% tests passed|^Total Test time' ctest.log || true
exit "$status"
