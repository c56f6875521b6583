#!/usr/bin/env bash
# usage: check_interface_host.sh <build dir> <scratch dir> <extra compiler flags> <protocol|walk|wait_walk|errors|ownership> [prefix]
# Builds one host program of interface_hosts/ against the installed copy (find_package(ZOLT)) and
# runs it. protocol: the protocol host puts the command protocol over a serial device of its own,
# talking to protocol_board.py on a pseudo-terminal. walk: the walk host walks 200 worker programs
# as they end, and each exit status must still come to its own waitpid. wait_walk: one thread
# waits for a worker while another walks it. errors: the last error of failing calls, also with
# libdw hidden from the loader. ownership: the installed headers state the ownership rules, and a
# host that follows them is clean under the sanitizers.
# Without a prefix the build is first installed into the scratch folder.
set -euo pipefail
build=$1 scratch=$2 flags=${3:-} host=$4 prefix=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host_build.sh
source "$here/host_build.sh"
fresh_prefix "$build" "$scratch" "$prefix"
# The waiting walk is the walk host's second kind.
target=${host}_host
[ "$host" != wait_walk ] || target=walk_host
build_host "$here/interface_hosts" "$scratch/host-build" "$flags" "$target"
export LD_LIBRARY_PATH=$prefix/lib
case $host in
  protocol)
    status=0
    /usr/bin/python3 "$here/protocol_board.py" "$scratch" "$scratch/host-build/protocol_host" || status=$?
    cat "$scratch/out.txt" "$scratch/board.txt"
    [ "$status" -eq 0 ]
    grep -q "^protocol host: ok" "$scratch/out.txt"
    # 25 registers in frames of (100 - 14) / 8 = 10 to write, (100 - 14) / 4 = 21 to read, and one
    # single read; the board counted what came.
    grep -q "^frames: close 1, open 1, read 3, version 1, write 3$" "$scratch/board.txt"
    grep -q "^registers: 25$" "$scratch/board.txt"
    ;;
  walk)
    "$scratch/host-build/walk_host" 200 | tee "$scratch/out.txt"
    grep -q "^walk host: ok" "$scratch/out.txt"
    ;;
  wait_walk)
    "$scratch/host-build/walk_host" 200 waiting | tee "$scratch/out.txt"
    grep -q "^walk host: ok" "$scratch/out.txt"
    ;;
  errors)
    "$scratch/host-build/errors_host" /usr/bin/python3 | tee "$scratch/out.txt"
    grep -q "^errors host: ok" "$scratch/out.txt"
    # libdw hidden from the loader: a file of its name that is no library, found first.
    mkdir -p "$scratch/no-libdw"
    : > "$scratch/no-libdw/libdw.so.1"
    LD_LIBRARY_PATH=$scratch/no-libdw:$LD_LIBRARY_PATH "$scratch/host-build/errors_host" /usr/bin/python3 \
      --without-libdw | tee "$scratch/out.txt"
    grep -q "^errors host: ok" "$scratch/out.txt"
    ;;
  ownership)
    # The rules stand where a host meets them: beside the file source's list and at every
    # listener registration.
    include=$prefix/include/zolt/dataprocess
    grep -B8 "virtual void OnFileRadarGetFileList" "$include/acquisition/RadarListeners.h" |
      grep -q "new char\[\]" || { echo "no allocation rule at OnFileRadarGetFileList"; exit 1; }
    grep -B8 "virtual void OnFileRadarGetFileList" "$include/acquisition/RadarListeners.h" |
      grep -q "delete\[\]" || { echo "no freeing rule at OnFileRadarGetFileList"; exit 1; }
    for header in "$include"/control/*Exports.h; do
      if grep -q "Listener\*\|DataSource\*" "$header" && ! grep -q "outlive" "$header"; then
        echo "no lifetime rule at the registrations of $(basename "$header")"
        exit 1
      fi
    done
    "$build/examples/zolt_make_sample_recording" "$scratch/recording" 20 >/dev/null
    "$scratch/host-build/ownership_host" "$scratch/recording" > "$scratch/out.txt" 2> "$scratch/err.txt" || {
      cat "$scratch/out.txt"; head -c 20000 "$scratch/err.txt"; exit 1; }
    cat "$scratch/out.txt"
    [ ! -s "$scratch/err.txt" ] || { head -c 20000 "$scratch/err.txt"; exit 1; }
    grep -q "^ownership host: ok" "$scratch/out.txt"
    ;;
  *)
    echo "unknown host: $host"
    exit 2
    ;;
esac
