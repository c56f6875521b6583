#!/usr/bin/env bash
# usage: check_replay_example.sh <build dir> <scratch dir> <extra compiler flags> [prefix]
# Builds the installed replay example against the installed libraries and installs it there, as
# scripts/build.sh does, writes the sample recording with the build's generator and replays it:
# every frame must come through, also when the object detector is far slower than the decoder.
# A copy of the install runs on its own once the original is gone. Then its edges: --help, refused arguments, a recording without a single frame, one cut inside a frame,
# configurations from elsewhere whose frame size is damaged or whose frame geometry no filter
# should set up, and a data file it cannot read. And no installed file names the build machine's
# folders (the sample recording the install writes among them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host_build.sh
source "$here/host_build.sh"
build=$1 scratch=$2 flags=${3:-} prefix=${4:-}
fresh_prefix "$build" "$scratch" "$prefix"
example=$(find "$prefix" -path '*/zolt/examples/replay_report' -type d | head -n 1)
cmake -S "$example" -B "$scratch/example-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/example-build" >/dev/null
cmake --install "$scratch/example-build" >/dev/null
program=$prefix/share/zolt/examples/zolt_replay_report
[ -x "$program" ] || { echo "the example was not installed beside its source"; exit 1; }

# The installed copy names no folder of this machine's build: neither the source nor the build
# tree appears in any installed file (debug sections of the libraries aside; the install prefix,
# which lies inside the build tree here, is the installed copy's own).
source_dir=$(cd "$here/../.." && pwd)
[ -f "$prefix/share/zolt/examples/sample-recording/FILE_Radar_Config.ini" ] ||
  { echo "the install wrote no sample recording"; exit 1; }
tr -d '\r' < "$prefix/share/zolt/examples/sample-recording/FILE_Radar_Config.ini" | grep -q "^dataPath *= *$"
while IFS= read -r -d '' file; do
  text=$file
  if [ "$(head -c 4 "$file")" = $'\x7fELF' ]; then
    text=$scratch/stripped.bin
    objcopy --strip-debug "$file" "$text"
  fi
  if LC_ALL=C sed "s|$prefix||g" "$text" | LC_ALL=C grep -aqF -e "$build" -e "$source_dir"; then
    echo "installed file $file names a build folder"; exit 1
  fi
done < <(find "$prefix" -type f -print0)
rm -f "$scratch/stripped.bin"
LD_LIBRARY_PATH="$prefix/lib" "$build/examples/zolt_make_sample_recording" "$scratch/recording" 120
LD_LIBRARY_PATH="$prefix/lib" "$program" "$scratch/recording" --every 30 \
  | tee "$scratch/report.txt"
grep -q "^decoded 120 frames" "$scratch/report.txt"
grep -q "^frame " "$scratch/report.txt"
grep -q "objects:  #0 at" "$scratch/report.txt"

# An object detector far slower than the decoder (its listener sleeps on every frame): the example
# waits for it, so it still reports every frame, and the presence detector its last decision.
g++ -std=c++17 $flags -shared -fPIC -o "$scratch/slow_object_listener.so" "$here/slow_object_listener.cpp" \
  -I"$prefix/include/zolt" -L"$prefix/lib" -lZOLT_DataProcess -lZOLT_Common -Wl,-rpath,"$prefix/lib" -ldl
# The preloaded library comes before the sanitizer's runtime, which the example loads itself.
timeout 120 env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  LD_PRELOAD="$scratch/slow_object_listener.so" "$program" "$scratch/recording" --every 0 > "$scratch/slow.txt"
cat "$scratch/slow.txt"
grep -q "^decoded 120 frames" "$scratch/slow.txt"
grep -q "object detector: 120 frames" "$scratch/slow.txt"
[ "$(grep "^presence detector" "$scratch/slow.txt")" = "$(grep "^presence detector" "$scratch/report.txt")" ]

# A copy of the install, with the original out of the way, runs on the copy's libraries: the
# example's run path is relative to the program. The original is put back whatever happens.
moved=$scratch/moved
cp -a "$prefix" "$moved"
mv "$prefix" "$prefix.away"
trap 'mv "$prefix.away" "$prefix"' EXIT
set +e
env -u LD_LIBRARY_PATH "$moved/share/zolt/examples/zolt_replay_report" "$moved/share/zolt/examples/sample-recording" \
  --every 0 > "$scratch/moved.txt" 2>&1
status=$?
set -e
mv "$prefix.away" "$prefix"
trap - EXIT
cat "$scratch/moved.txt"
[ "$status" -eq 0 ] || { echo "the moved install's example: exit $status"; exit 1; }
grep -q "^decoded 200 frames" "$scratch/moved.txt"
rm -rf "$moved"

# --help prints the usage and loads nothing.
LD_LIBRARY_PATH="$prefix/lib" "$program" --help > "$scratch/help.txt"
grep -q "^usage: " "$scratch/help.txt"
LD_LIBRARY_PATH="$prefix/lib" "$program" "$scratch/recording" -h > "$scratch/help.txt"
grep -q "^usage: " "$scratch/help.txt"

# An --every that is no count is refused with the usage (exit 2), before anything is loaded.
for every in abc -3 2x "" 99999999999; do
  set +e
  LD_LIBRARY_PATH="$prefix/lib" "$program" "$scratch/recording" --every "$every" \
    > "$scratch/every.txt" 2> "$scratch/every.err"
  status=$?
  set -e
  [ "$status" -eq 2 ] || { echo "--every '$every' gave $status"; exit 1; }
  grep -q "^usage: " "$scratch/every.err"
  if grep -q "configuration" "$scratch/every.txt"; then echo "--every '$every' loaded the recording"; exit 1; fi
done

# A recording that holds no frame of the configured kind: the data files replaced by bytes that
# never make a frame. It says so on standard error, with the byte count, never a negative time,
# and fails.
mkdir -p "$scratch/noframes"
cp "$scratch/recording/FILE_Radar_Config.ini" "$scratch/noframes/"
for data in "$scratch"/recording/RadarData_*; do
  head -c 3000 /dev/zero > "$scratch/noframes/$(basename "$data" .gz)"
done
set +e
LD_LIBRARY_PATH="$prefix/lib" "$program" "$scratch/noframes" \
  > "$scratch/noframes.txt" 2> "$scratch/noframes.err"
status=$?
set -e
cat "$scratch/noframes.txt" "$scratch/noframes.err"
[ "$status" -ne 0 ]
grep -q "^decoded no frame: [1-9][0-9]* bytes read from $scratch/noframes" "$scratch/noframes.err"
if grep -q "decoded no frame" "$scratch/noframes.txt"; then exit 1; fi
if grep -q "frames/s" "$scratch/noframes.txt"; then exit 1; fi

# The frame size the recording's configuration states.
frame_bytes=$(sed -n 's/^bytesPerFrame *= *\([0-9]*\).*/\1/p' "$scratch/recording/FILE_Radar_Config.ini")
[ "${frame_bytes:-0}" -gt 0 ]

# A recording cut inside a frame: its first file alone, cut half a frame after its 59th frame.
# The 59 frames come through, and the report says what was left over.
mkdir -p "$scratch/truncated"
cp "$scratch/recording/FILE_Radar_Config.ini" "$scratch/truncated/"
head -c $((59 * frame_bytes + frame_bytes / 2)) "$scratch/recording/RadarData_1.dat" > "$scratch/truncated/RadarData_1.dat"
LD_LIBRARY_PATH="$prefix/lib" "$program" "$scratch/truncated" --every 0 \
  > "$scratch/truncated.txt"
cat "$scratch/truncated.txt"
grep -q "^decoded 59 frames" "$scratch/truncated.txt"
grep -q "^left over: $((frame_bytes / 2)) of the bytes read made no whole frame (a frame is $frame_bytes bytes)" \
  "$scratch/truncated.txt"
if grep -q "^left over" "$scratch/report.txt"; then echo "a whole recording reported bytes left over"; exit 1; fi

# A folder made elsewhere whose configuration states a damaged frame size: the replay ends with
# every frame and a trace that names the size used instead, also where a huge allocation fails
# (the sanitizer's allocator then returns null), and never waits out its time limit.
for size in 0 -5 several 2000000000; do
  folder=$scratch/size_$size
  mkdir -p "$folder"
  cp "$scratch"/recording/RadarData_* "$folder/"
  sed "s/^bytesPerFrame *=.*/bytesPerFrame = $size/" "$scratch/recording/FILE_Radar_Config.ini" \
    > "$folder/FILE_Radar_Config.ini"
  set +e
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1:max_allocation_size_mb=1024" \
    ZOLT_DEBUG_OUTPUT=1 LD_LIBRARY_PATH="$prefix/lib" timeout 120 \
    "$program" "$folder" --every 0 > "$folder.txt" 2> "$folder.err"
  status=$?
  set -e
  cat "$folder.txt"
  [ "$status" -eq 0 ] || { echo "bytesPerFrame $size: exit $status"; tail -n 20 "$folder.err"; exit 1; }
  grep -q "^decoded 120 frames" "$folder.txt"
  grep -q "CRadarDevice_File: bytesPerFrame(-\?[0-9]*) \(not above 0\|above 102400\), block size [0-9]* used" \
    "$folder.err"
  if grep -q "ERROR: AddressSanitizer" "$folder.err"; then cat "$folder.err"; exit 1; fi
done

# A configuration from elsewhere whose bytesPerFrame is not the frame the chirps make: every
# frame still decodes, and none of the bytes counts as left over.
folder=$scratch/size_mismatch
mkdir -p "$folder"
cp "$scratch"/recording/RadarData_* "$folder/"
sed "s/^bytesPerFrame *= *[0-9]*/bytesPerFrame = 1000/" "$scratch/recording/FILE_Radar_Config.ini" > "$folder/FILE_Radar_Config.ini"
LD_LIBRARY_PATH="$prefix/lib" timeout 120 "$program" "$folder" --every 0 > "$folder.txt"
cat "$folder.txt"
grep -q "^decoded 120 frames" "$folder.txt"
if grep -q "^left over" "$folder.txt"; then echo "bytesPerFrame 1000: whole frames counted as left over"; exit 1; fi

# Frame geometries no chip makes: Start refuses them at once, naming the field and its bound (or
# the bytes the filters would set up, above the bound), and the example says so and fails,
# instead of setting up minutes and gigabytes of filters.
while IFS='|' read -r name edit expected; do
  folder=$scratch/geometry_$name
  mkdir -p "$folder"
  cp "$scratch"/recording/RadarData_* "$folder/"
  sed "$edit" "$scratch/recording/FILE_Radar_Config.ini" > "$folder/FILE_Radar_Config.ini"
  set +e
  LD_LIBRARY_PATH="$prefix/lib" timeout 120 "$program" "$folder" --every 0 \
    > "$folder.txt" 2> "$folder.err"
  status=$?
  set -e
  cat "$folder.err"
  [ "$status" -eq 1 ] || { echo "geometry $name: exit $status"; exit 1; }
  grep -q "^the replay did not start" "$folder.err"
  grep -qF "Radar Control Start refused: $expected" "$folder.err" || { echo "geometry $name: no refusal line"; exit 1; }
done <<'CASES'
chirps|s/^chirpsPerFrame *= *[0-9]*/chirpsPerFrame = 200000/|chirpsPerFrame(200000) above 4096
memory|s/^chirpsPerFrame *= *[0-9]*/chirpsPerFrame = 4096/;s/^1DFFTOutputCols *= *[0-9]*/1DFFTOutputCols = 4096/|chirpsPerFrame(4096) x samplesPerChirp(4096): the filters would set up
CASES

# A data file the replay cannot open (the second, without read permission; as root the example
# runs as nobody, for whom the mode counts): the replay ends there, as the device does, but the
# example names the file on standard error, with the device's line, and fails.
folder=$scratch/unreadable
mkdir -p "$folder"
cp "$scratch"/recording/* "$folder/"
second=$(ls "$folder"/RadarData_* | sort | sed -n 2p)
[ -n "$second" ]
chmod 000 "$second"
as_other=()
if [ "$(id -u)" -eq 0 ]; then
  as_other=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
fi
set +e
"${as_other[@]}" env LD_LIBRARY_PATH="$prefix/lib" timeout 120 "$program" "$folder" \
  --every 0 > "$folder.txt" 2> "$folder.err"
status=$?
set -e
chmod 644 "$second"
cat "$folder.txt" "$folder.err"
[ "$status" -eq 1 ] || { echo "unreadable data file: exit $status"; exit 1; }
grep -q "^decoded [1-9][0-9]* frames" "$folder.txt"
grep -qF "the recording ended early: $second could not be read" "$folder.err"
grep -qF "CRadarDevice_File: cannot read data file $second (Permission denied)" "$folder.err"
