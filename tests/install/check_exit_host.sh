#!/usr/bin/env bash
# usage: check_exit_host.sh <build dir> <scratch dir> <extra compiler flags> [prefix] [runs]
# Builds the exit host against the installed copy and runs it again and again: it returns from
# main while a replay runs, with its listeners in static objects. Every run must end with 0 and
# without a word from the sanitizers.
set -euo pipefail
build=$1 scratch=$2 flags=${3:-} prefix=${4:-} runs=${5:-10}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host_build.sh
source "$here/host_build.sh"
fresh_prefix "$build" "$scratch" "$prefix"
build_host "$here/exit_host" "$scratch/host-build" "$flags"
LD_LIBRARY_PATH="$prefix/lib" "$build/examples/zolt_make_sample_recording" "$scratch/recording" 20 >/dev/null
failed=0
for run in $(seq 1 "$runs"); do
  set +e
  LD_LIBRARY_PATH="$prefix/lib" timeout 120 "$scratch/host-build/exit_host" "$scratch/recording" \
    > "$scratch/out.txt" 2> "$scratch/err.txt"
  status=$?
  set -e
  if [ "$status" -ne 0 ] || [ -s "$scratch/err.txt" ] ||
     ! grep -q "^exit host: leaving main with the replay running (started=1, frames flowing)" "$scratch/out.txt"; then
    echo "run $run: exit $status"
    cat "$scratch/out.txt"
    head -c 20000 "$scratch/err.txt"
    failed=$((failed + 1))
  fi
done
echo "exit host: $((runs - failed)) of $runs runs left cleanly"
[ "$failed" -eq 0 ]
