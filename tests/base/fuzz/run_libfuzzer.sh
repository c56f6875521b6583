#!/usr/bin/env bash
# Builds the fuzz harnesses of every test area (tests/*/fuzz/*_fuzz.cc) for libFuzzer with clang
# (ASan + UBSan) and runs each for a while, starting from its seed corpus.
# Usage: run_libfuzzer.sh [seconds per harness] [harness...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
shift || true
command -v clang++ >/dev/null || { echo "clang++ not found: nothing to do"; exit 0; }
out=${FUZZ_BUILD_DIR:-$root/build/libfuzzer}
mkdir -p "$out/obj"
flags=(-std=c++17 -g -O1 -I"$root" -fno-omit-frame-pointer)
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
for src in "$root"/common/base/*.cpp "$root"/common/platform/*.cpp "$root"/dataprocess/parameter/*.cpp \
    "$root"/dataprocess/registers/*.cpp; do
  obj=$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o
  [[ "$obj" -nt "$src" ]] || clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
done
harnesses=("$@")
[[ ${#harnesses[@]} -gt 0 ]] || harnesses=($(cd "$root/tests" && ls */fuzz/*_fuzz.cc | xargs -n1 basename | sed 's/\.cc$//'))
status=0
for name in "${harnesses[@]}"; do
  dir=$(dirname "$(ls "$root"/tests/*/fuzz/"$name.cc")")
  clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer "$dir/$name.cc" "$out"/obj/*.o -lpthread -ldl -o "$out/$name"
  work=$out/corpus/$name
  mkdir -p "$work"
  echo "== $name: ${seconds}s"
  (cd "$out" && "$out/$name" -max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-4096}" "$work" "$dir/corpus/$name") \
    >"$out/$name.log" 2>&1 || { status=1; echo "   finding: see $out/$name.log"; }
  grep -E '^(Done|#[0-9]+ *DONE)' "$out/$name.log" | tail -1 || true
done
exit $status
