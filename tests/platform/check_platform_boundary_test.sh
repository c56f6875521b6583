#!/usr/bin/env bash
# The boundary script against a scratch tree: it passes OS headers in common/platform/, tests/
# and bench/, and fails, naming the file, on one planted anywhere else.
set -euo pipefail
script=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$tree"/common/{base,platform} "$tree"/dataprocess/math "$tree"/tests/base "$tree"/bench
printf '#include <cstdio>\n#include <zlib.h>\n#include "common/base/Clean.h"\n' >"$tree/common/base/Clean.cpp"
printf '// #include <unistd.h> in a comment is no include\n#include <fftw3.h>\n' >"$tree/dataprocess/math/Clean.h"
printf '#include <unistd.h>\n#include <sys/stat.h>\n' >"$tree/common/platform/file_posix.cpp"
printf '#include <unistd.h>\n' >"$tree/tests/base/Helper.cpp"
printf '#include <pthread.h>\n' >"$tree/bench/ThreadBench.cpp"

out=$(bash "$script" "$tree" 2>&1) || fail "a clean tree was refused: $out"

# One planted include, written the way a real one would be.
printf '#include "common/base/Planted.h"\n\n#include <unistd.h>\n' >"$tree/common/base/Planted.cpp"
if out=$(bash "$script" "$tree" 2>&1); then fail "a planted <unistd.h> in common/base passed: $out"; fi
grep -q 'common/base/Planted.cpp:3:#include <unistd.h>' <<<"$out" || fail "the planted file is not named: $out"
rm "$tree/common/base/Planted.cpp"

# Other spellings and places.
printf '  #  include <sys/socket.h>\n' >"$tree/dataprocess/math/Spaced.h"
printf '#include<netinet/in.h>\n' >"$tree/common/base/Tight.cpp"
if out=$(bash "$script" "$tree" 2>&1); then fail "indented or tight includes passed: $out"; fi
grep -q 'dataprocess/math/Spaced.h:1:' <<<"$out" || fail "the indented include is not named: $out"
grep -q 'common/base/Tight.cpp:1:' <<<"$out" || fail "the tight include is not named: $out"
echo "boundary script: clean tree passes, planted OS headers fail with their files named"
