#!/usr/bin/env bash
# Shows the test tool reading a simulated sensor. The tool runs from a folder of its own
# (./build/sttool-demo): it writes appConfig.xml and Log/ beside itself. With a display the
# window stays until it is closed; without one the tool runs 20 s under xvfb-run, a screenshot is
# saved and the heads of both logs are printed.
# Usage: scripts/sttool-demo.sh [build folder with sttool/ZOLT_ZyphK207_STTool] [ENG|CHS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
language=${2:-ENG}
program=$build/sttool/ZOLT_ZyphK207_STTool
if [ ! -x "$program" ]; then
  source "$root/scripts/ccache_env.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target ZOLT_ZyphK207_STTool
fi

demo=${STTOOL_DEMO_DIR:-$root/build/sttool-demo}
rm -rf "$demo"
mkdir -p "$demo/serial"
cp "$program" "$demo/"
cp -r "$build/sttool/image" "$demo/image"
printf '<?xml version="1.0"?>\n<AppConfig Language="%s" />\n' "$language" >"$demo/appConfig.xml"
export ZOLT_SERIAL_DIR=$demo/serial

sim_pid=""
tool_pid=""
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The sensor plays its scenario in a loop on COM7, starting when the tool is up.
mkfifo "$demo/sim_go"
/usr/bin/python3 "$root/sttool/sim/sensor_sim.py" --com 7 --loop --wait-line \
  --sent "$demo/sent.bin" <"$demo/sim_go" >"$demo/sim.log" &
sim_pid=$!
exec 3>"$demo/sim_go"
for _ in $(seq 100); do grep -q '^ready' "$demo/sim.log" 2>/dev/null && break; sleep 0.1; done

# The tool is started by exec, so that $! is the tool itself: a signal to a subshell would leave
# the tool running until the virtual display went away under it, and its logs with it.
if [ -n "${DISPLAY:-}" ]; then
  (cd "$demo" && exec ./ZOLT_ZyphK207_STTool --port COM7 --start) &
  tool_pid=$!
  sleep 1
  echo >&3
  status=0
  wait "$tool_pid" || status=$?
  tool_pid=""
  echo "The tool ended with status $status"
else
  shot=$demo/screenshot.png
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    (cd "$1" && exec ./ZOLT_ZyphK207_STTool --port COM7 --start) &
    tool=$!
    sleep 1
    echo >"$2"
    sleep 19
    if command -v import >/dev/null; then import -window root "$3" || true; fi
    kill -TERM "$tool" 2>/dev/null
    status=0
    wait "$tool" || status=$?
    echo "The tool ended with status $status"
  ' demo "$demo" "$demo/sim_go" "$shot" || true
  [ -f "$shot" ] && echo "Screenshot: $shot" || echo "No screenshot (ImageMagick's import is missing)"
fi
exec 3>&-

echo "--- simulator log (head)"
head -n 15 "$demo/sim.log"
for log in "$demo"/Log/Distance_Report_*.txt "$demo"/Log/RadarData_*.dat; do
  [ -f "$log" ] || continue
  echo "--- $log (head)"
  case "$log" in
    *.dat) head -c 64 "$log" | od -An -tx1 ;;
    *) head -n 15 "$log" ;;
  esac
done
