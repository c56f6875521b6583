#!/usr/bin/env bash
# usage: check_leak_host.sh <build dir> <scratch dir> <extra compiler flags> [prefix]
# Builds the leak host against the installed copy with AddressSanitizer. It replays the sample
# recording, then records the same bytes streamed by a serial board on a pseudo-terminal, and
# returns without closing anything: the exit must be clean, with no leak report.
set -euo pipefail
build=$1 scratch=$2 flags=${3:-} prefix=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host_build.sh
source "$here/host_build.sh"
fresh_prefix "$build" "$scratch" "$prefix"
case " $flags " in
  *-fsanitize=address*) ;;
  *) flags="$flags -fsanitize=address -fno-omit-frame-pointer" ;;
esac
build_host "$here/leak_host" "$scratch/host-build" "$flags"
LD_LIBRARY_PATH="$prefix/lib" "$build/examples/zolt_make_sample_recording" "$scratch/recording" 60 >/dev/null
mkdir -p "$scratch/recorded"
set +e
LD_LIBRARY_PATH="$prefix/lib" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 LSAN_OPTIONS= \
  /usr/bin/python3 "$here/leak_host_board.py" "$scratch" 9 "$scratch/recording" \
  "$scratch/host-build/leak_host" "$scratch/recording" "$scratch/recorded" 9
status=$?
set -e
cat "$scratch/out.txt"
if [ "$status" -ne 0 ] || grep -q "LeakSanitizer" "$scratch/err.txt"; then
  head -c 20000 "$scratch/err.txt"
  echo "leak host: exit $status"
  exit 1
fi
grep -q "^leak host: [1-9][0-9]* frames replayed, [0-9]* bytes live, recording on" "$scratch/out.txt"
# The recorder writes into a folder named by the time it started.
[ -n "$(find "$scratch/recorded" -name 'RadarData_*' -size +0)" ]
