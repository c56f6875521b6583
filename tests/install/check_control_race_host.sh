#!/usr/bin/env bash
# usage: check_control_race_host.sh <build dir> <scratch dir> <extra compiler flags> [prefix] [races] [processes]
# Builds the race host against the installed copy and runs its races of Start on one thread and
# Stop on another over a looping replay: after each race the control object's state must match
# what flows. A race mostly waits for the tree's threads to start and end, so the races are
# shared among a few host processes that run side by side.
set -euo pipefail
build=$1 scratch=$2 flags=${3:-} prefix=${4:-} races=${5:-1000} processes=${6:-4}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host_build.sh
source "$here/host_build.sh"
fresh_prefix "$build" "$scratch" "$prefix"
build_host "$here/control_race_host" "$scratch/host-build" "$flags"
LD_LIBRARY_PATH="$prefix/lib" "$build/examples/zolt_make_sample_recording" "$scratch/recording" 20 >/dev/null
start=$SECONDS
pids=()
for share in $(seq 0 $((processes - 1))); do
  LD_LIBRARY_PATH="$prefix/lib" "$scratch/host-build/control_race_host" "$scratch/recording" "$races" \
    "$processes" "$share" > "$scratch/out-$share.txt" 2> "$scratch/err-$share.txt" &
  pids+=($!)
done
failed=0
for share in $(seq 0 $((processes - 1))); do
  status=0
  wait "${pids[$share]}" || status=$?
  cat "$scratch/out-$share.txt"
  if [ "$status" -ne 0 ] || [ -s "$scratch/err-$share.txt" ]; then
    head -c 20000 "$scratch/err-$share.txt"
    echo "share $share: exit $status"
    failed=1
  fi
done
ran=$(sed -n 's/^control race host: \([0-9]*\) races, .*/\1/p' "$scratch"/out-*.txt | awk '{ n += $1 } END { print n + 0 }')
echo "$ran of $races races in $((SECONDS - start)) s"
[ "$failed" -eq 0 ] && [ "$ran" -eq "$races" ]
