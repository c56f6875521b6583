#!/usr/bin/env bash
# usage: check_consumer.sh <build dir> <scratch dir> <consumer source> <extra compiler flags> [prefix]
# Without a prefix the build is first installed into the scratch folder; with one, the copy
# already installed there is used.
set -euo pipefail
build=$1 scratch=$2 source=$3 flags=${4:-} prefix=${5:-}
rm -rf "$scratch"
mkdir -p "$scratch"
if [ -z "$prefix" ]; then
  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi

echo "== find_package(ZOLT)"
cmake -S "$source" -B "$scratch/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
LD_LIBRARY_PATH="$prefix/lib" "$scratch/cmake-build/consumer" "$scratch"

echo "== pkg-config"
pcdir=$(dirname "$(find "$prefix" -name zolt-common.pc | head -n 1)")
# shellcheck disable=SC2046,SC2086
g++ $flags -o "$scratch/consumer-pc" "$source/main.cpp" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs zolt-common zolt-dataprocess)
LD_LIBRARY_PATH="$prefix/lib" "$scratch/consumer-pc" "$scratch"
