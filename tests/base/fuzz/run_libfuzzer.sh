#!/usr/bin/env bash
# Builds the fuzz harnesses of this folder for libFuzzer with clang (ASan + UBSan) and runs each
# for a while, starting from its seed corpus. Usage: run_libfuzzer.sh [seconds per harness] [harness...]
# FUZZ_HARNESS_DIR names another area's fuzz folder; FUZZ_MAX_LEN the longest input (256);
# FUZZ_EXTRA_SOURCES more sources the harnesses need, FUZZ_EXTRA_LIBS more libraries to link,
# FUZZ_EXTRA_FLAGS more compile flags (include folders of those libraries);
# FUZZ_RUNS a number of executions to stop after instead of the time; FUZZ_JOBS how many objects
# are compiled at once (1). With FUZZ_FROM_TARGETS set, the harnesses are instead built as the
# build's own targets in a libFuzzer tree (CMake, ZOLT_LIBFUZZER) under the build folder, so they
# take exactly the sources their targets hold and no list here can fall behind them;
# FUZZ_PLAN_ONLY then stops after configuring that tree and listing the commands that would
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
if [[ -n ${FUZZ_FROM_TARGETS:-} ]]; then
  # The project's compiler cache, paths hashed relative to the checkout. No precompiled headers:
  # a tree of its own makes a new one each time, and every file that used it would miss the cache.
  source "$root/scripts/ccache_env.sh"
  tree=$out/tree
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
    -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS="-O1 -g ${FUZZ_EXTRA_FLAGS:-}" -DCMAKE_C_FLAGS="-O1 -g" \
    -DZOLT_LIBFUZZER=ON -DZOLT_SANITIZE=OFF -DZOLT_BUILD_TESTS=ON -DZOLT_BUILD_BENCH=OFF >"$out/configure.log" 2>&1 ||
    { echo "configuring failed: see $out/configure.log"; exit 1; }
  if [[ -n ${FUZZ_PLAN_ONLY:-} ]]; then
    # Only what the build would run: every harness is a target of the tree, linked last.
    for name in "${harnesses[@]}"; do
      ninja -C "$tree" -t commands "fuzz/$name" >"$out/$name.plan" 2>&1 ||
        { echo "no plan for $name: see $out/$name.plan"; exit 1; }
      tail -n 1 "$out/$name.plan" | grep -q -- "-fsanitize=fuzzer .* -o fuzz/$name " ||
        { echo "$name is not linked for libFuzzer: see $out/$name.plan"; exit 1; }
    done
    echo "planned: ${harnesses[*]}"
    exit 0
  fi
  cmake --build "$tree" -j "${FUZZ_JOBS:-1}" --target "${harnesses[@]}" >"$out/build.log" 2>&1 ||
    { echo "building failed: see $out/build.log"; tail -n 20 "$out/build.log"; exit 1; }
  for name in "${harnesses[@]}"; do ln -sf "$tree/fuzz/$name" "$out/$name"; done
else
  mkdir -p "$out/obj"
  flags=(-std=c++17 -g -O1 -I"$root" -fno-omit-frame-pointer ${FUZZ_EXTRA_FLAGS:-})
  sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  # An object is rebuilt when its source or any header it included (its .d file) is newer.
  stale() {
    local obj=$1 src=$2 dep=${1%.o}.d f
    [[ -f "$obj" && -f "$dep" && "$obj" -nt "$src" ]] || return 0
    for f in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$dep"); do
      [[ "$f" -nt "$obj" ]] && return 0
    done
    return 1
  }
  parallel=${FUZZ_JOBS:-1}
  failed=$out/compile-failed
  rm -f "$failed"
  for src in "$root"/common/base/*.cpp "$root"/common/comm/*.cpp "$root"/common/platform/*.cpp \
      "$root"/common/platform/process_wide/*.cpp "$root"/dataprocess/parameter/*.cpp \
      "$root"/dataprocess/registers/*.cpp ${FUZZ_EXTRA_SOURCES:-}; do
    obj=$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o
    if stale "$obj" "$src"; then
      while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
      # A failed object is removed, so that the next run compiles it again.
      { clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer-no-link -MMD -MF "${obj%.o}.d" -c "$src" -o "$obj" ||
        { rm -f "$obj"; echo "$src" >>"$failed"; }; } &
    fi
  done
  wait
  if [[ -s "$failed" ]]; then
    echo "compiling failed: $(tr '\n' ' ' <"$failed")"
    exit 1
  fi
  for name in "${harnesses[@]}"; do
    clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer "$here/$name.cc" "$out"/obj/*.o ${FUZZ_EXTRA_LIBS:-} -lpthread -ldl -o "$out/$name"
  done
fi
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
