#!/usr/bin/env bash
# Builds the fuzz harnesses of this folder for libFuzzer with clang (ASan + UBSan) and runs each
# for a while, starting from its seed corpus: run_libfuzzer.sh [seconds per harness] [harness...]
# (default: every harness of the folder). Every area's script comes through here.
# The harnesses are the build's own targets in a libFuzzer tree (CMake, ZOLT_LIBFUZZER) under the
# build folder, so they take exactly the sources and libraries their targets hold and no list can
# fall behind them. One tree serves every area's harnesses: run one script at a time per folder.
# FUZZ_HARNESS_DIR names another area's fuzz folder; FUZZ_BUILD_DIR the build folder
# (build/libfuzzer); FUZZ_MAX_LEN the longest input (256); FUZZ_RUNS a number of executions to stop
# after instead of the time (0: the seed corpus once); FUZZ_JOBS how many objects are compiled at
# once (1); FUZZ_PLAN_ONLY stops after configuring the tree and listing the commands that would
# build each harness.
set -euo pipefail
here=${FUZZ_HARNESS_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
shift || true
command -v clang++ >/dev/null || { echo "clang++ not found: nothing to do"; exit 0; }
out=${FUZZ_BUILD_DIR:-$root/build/libfuzzer}
harnesses=("$@")
[[ ${#harnesses[@]} -gt 0 ]] || harnesses=($(cd "$here" && ls *_fuzz.cc | sed 's/\.cc$//'))
mkdir -p "$out"
# The project's compiler cache, paths hashed relative to the checkout. No precompiled headers: a
# tree of its own makes a new one each time, and every file that used it would miss the cache.
source "$root/scripts/ccache_env.sh"
tree=$out/tree
if [[ ! -f $tree/build.ninja ]]; then
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
    -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS="-O1 -g" -DCMAKE_C_FLAGS="-O1 -g" \
    -DZOLT_LIBFUZZER=ON -DZOLT_SANITIZE=OFF -DZOLT_BUILD_TESTS=ON -DZOLT_BUILD_BENCH=OFF >"$out/configure.log" 2>&1 ||
    { echo "configuring failed: see $out/configure.log"; exit 1; }
fi
# A tree made before configures itself again when a CMake file or a globbed folder changed, as
# every build of it does; otherwise this costs nothing.
ninja -C "$tree" build.ninja >>"$out/configure.log" 2>&1 || { echo "configuring failed: see $out/configure.log"; exit 1; }
if [[ -n ${FUZZ_PLAN_ONLY:-} ]]; then
  # Only what the build would run: every harness is a target of the tree, linked for libFuzzer.
  plan=$out/$(basename "$(dirname "$here")").plan
  ninja -C "$tree" -t commands "${harnesses[@]/#/fuzz/}" >"$plan" 2>&1 || { echo "no plan: see $plan"; exit 1; }
  for name in "${harnesses[@]}"; do
    grep -q -- "-fsanitize=fuzzer .* -o fuzz/$name " "$plan" ||
      { echo "$name is not linked for libFuzzer: see $plan"; exit 1; }
  done
  echo "planned: ${harnesses[*]}"
  exit 0
fi
cmake --build "$tree" -j "${FUZZ_JOBS:-1}" --target "${harnesses[@]}" >"$out/build.log" 2>&1 ||
  { echo "building failed: see $out/build.log"; tail -n 20 "$out/build.log"; exit 1; }
for name in "${harnesses[@]}"; do ln -sf "$tree/fuzz/$name" "$out/$name"; done
status=0
limit=(-max_total_time="$seconds")
[[ -z ${FUZZ_RUNS:-} ]] || limit=(-runs="$FUZZ_RUNS")
for name in "${harnesses[@]}"; do
  work=$out/corpus/$name
  mkdir -p "$work"
  echo "== $name: ${seconds}s"
  (cd "$out" && "$out/$name" "${limit[@]}" -max_len=${FUZZ_MAX_LEN:-256} "$work" "$here/corpus/$name") \
    >"$out/$name.log" 2>&1 || { status=1; echo "   finding: see $out/$name.log"; }
  grep -E '^(Done|#[0-9]+ *DONE)' "$out/$name.log" | tail -1 || true
done
exit $status
