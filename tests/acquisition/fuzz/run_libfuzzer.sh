#!/usr/bin/env bash
# Builds the data-path fuzz harnesses of this folder for libFuzzer with clang (ASan + UBSan) and
# runs each for a while from its seed corpus. Usage: run_libfuzzer.sh [seconds per harness]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ not found: nothing to do"; exit 0; }
out=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-acquisition}
mkdir -p "$out/obj"
flags=(-std=c++17 -g -O1 -I"$root" -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined)
sources=("$root"/common/base/*.cpp "$root"/common/platform/*.cpp
         "$root"/dataprocess/acquisition/MCUDataWrapper.cpp "$root"/dataprocess/acquisition/CDataFollowBufferList.cpp
         "$root"/dataprocess/acquisition/DataFollowBuffer.cpp)
for src in "${sources[@]}"; do
  obj=$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o
  [[ "$obj" -nt "$src" ]] || clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
done
status=0
for harness in "$here"/*_fuzz.cc; do
  name=$(basename "$harness" .cc)
  clang++ "${flags[@]}" -fsanitize=fuzzer "$harness" "$out"/obj/*.o -lpthread -ldl -o "$out/$name"
  mkdir -p "$out/corpus/$name"
  echo "== $name: ${seconds}s"
  (cd "$out" && "$out/$name" -max_total_time="$seconds" -max_len=4096 "$out/corpus/$name" "$here/corpus/$name") \
    >"$out/$name.log" 2>&1 || { status=1; echo "   finding: see $out/$name.log"; }
  grep -E '^(Done|#[0-9]+ *DONE)' "$out/$name.log" | tail -1 || true
done
exit $status
