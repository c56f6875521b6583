#!/usr/bin/env bash
# The test tool's picture loader harness under libFuzzer, through the base area's script with
# the tool's picture and image-helper sources, the imaging sources they stand on and their
# libraries: run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
packages="libpng libjpeg libtiff-4 cairo pangocairo pixman-1"
export FUZZ_EXTRA_SOURCES="$(ls "$root"/common/imaging/*.cpp "$root"/sttool/picture/*.cpp \
  "$root"/sttool/gdiplus/*.cpp | tr '\n' ' ')"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-sttool} \
  FUZZ_EXTRA_FLAGS="$(pkg-config --cflags $packages)" \
  FUZZ_EXTRA_LIBS="$(pkg-config --libs $packages) -lgif" FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-16384} \
  exec "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
