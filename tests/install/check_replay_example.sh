#!/usr/bin/env bash
# usage: check_replay_example.sh <build dir> <scratch dir> <extra compiler flags> [prefix]
# Builds the installed replay example against the installed libraries, writes the sample
# recording with the build's generator and replays it: every frame must come through. Then its
# edges: --help, and a recording without a single frame.
set -euo pipefail
build=$1 scratch=$2 flags=${3:-} prefix=${4:-}
rm -rf "$scratch"
mkdir -p "$scratch"
if [ -z "$prefix" ]; then
  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi
example=$(find "$prefix" -path '*/zolt/examples/replay_report' -type d | head -n 1)
cmake -S "$example" -B "$scratch/example-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/example-build" >/dev/null
LD_LIBRARY_PATH="$prefix/lib" "$build/examples/zolt_make_sample_recording" "$scratch/recording" 120
LD_LIBRARY_PATH="$prefix/lib" "$scratch/example-build/zolt_replay_report" "$scratch/recording" --every 30 \
  | tee "$scratch/report.txt"
grep -q "^decoded 120 frames" "$scratch/report.txt"
grep -q "^frame " "$scratch/report.txt"
grep -q "objects:  #0 at" "$scratch/report.txt"

# --help prints the usage and loads nothing.
LD_LIBRARY_PATH="$prefix/lib" "$scratch/example-build/zolt_replay_report" --help > "$scratch/help.txt"
grep -q "^usage: " "$scratch/help.txt"
LD_LIBRARY_PATH="$prefix/lib" "$scratch/example-build/zolt_replay_report" "$scratch/recording" -h > "$scratch/help.txt"
grep -q "^usage: " "$scratch/help.txt"

# A recording that holds no frame of the configured kind: the data files replaced by bytes that
# never make a frame. It says so, with the byte count, never a negative time, and fails.
mkdir -p "$scratch/noframes"
cp "$scratch/recording/FILE_Radar_Config.ini" "$scratch/noframes/"
for data in "$scratch"/recording/RadarData_*; do
  head -c 3000 /dev/zero > "$scratch/noframes/$(basename "$data" .gz)"
done
set +e
LD_LIBRARY_PATH="$prefix/lib" "$scratch/example-build/zolt_replay_report" "$scratch/noframes" > "$scratch/noframes.txt"
status=$?
set -e
cat "$scratch/noframes.txt"
[ "$status" -ne 0 ]
grep -q "^decoded no frame: [1-9][0-9]* bytes read from $scratch/noframes" "$scratch/noframes.txt"
if grep -q "frames/s" "$scratch/noframes.txt"; then exit 1; fi
