#!/usr/bin/env bash
# usage: check_consumer.sh <build dir> <scratch dir> <consumer source> <extra compiler flags> [prefix]
# Without a prefix the build is first installed into the scratch folder; with one, the copy
# already installed there is used.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host_build.sh
source "$here/host_build.sh"
build=$1 scratch=$2 source=$3 flags=${4:-} prefix=${5:-}
fresh_prefix "$build" "$scratch" "$prefix"

echo "== find_package(ZOLT)"
build_host "$source" "$scratch/cmake-build" "$flags"
LD_LIBRARY_PATH="$prefix/lib" "$scratch/cmake-build/consumer" "$scratch"

echo "== pkg-config"
pcdir=$(dirname "$(find "$prefix" -name zolt-common.pc | head -n 1)")
# shellcheck disable=SC2046,SC2086
g++ $flags -o "$scratch/consumer-pc" "$source/main.cpp" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs zolt-common zolt-dataprocess)
LD_LIBRARY_PATH="$prefix/lib" "$scratch/consumer-pc" "$scratch"

echo "== pkg-config, a C++20 host with the run path"
# shellcheck disable=SC2046,SC2086
g++ -std=c++20 $flags -o "$scratch/cxx20-host" "$source/cxx20_host.cpp" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs zolt-dataprocess) -Wl,-rpath,"$prefix/lib"
env -u LD_LIBRARY_PATH "$scratch/cxx20-host" | tee "$scratch/cxx20-host.txt"
grep -q "^C++20 host: ok" "$scratch/cxx20-host.txt"
