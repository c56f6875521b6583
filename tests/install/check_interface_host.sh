#!/usr/bin/env bash
# usage: check_interface_host.sh <build dir> <scratch dir> <extra compiler flags> <protocol|walk> [prefix]
# Builds one host program of interface_hosts/ against the installed copy (find_package(ZOLT)) and
# runs it. protocol: the protocol host puts the command protocol over a serial device of its own,
# talking to protocol_board.py on a pseudo-terminal. walk: the walk host walks 200 worker programs
# as they end, and each exit status must still come to its own waitpid.
# Without a prefix the build is first installed into the scratch folder.
set -euo pipefail
build=$1 scratch=$2 flags=${3:-} host=$4 prefix=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host_build.sh
source "$here/host_build.sh"
fresh_prefix "$build" "$scratch" "$prefix"
build_host "$here/interface_hosts" "$scratch/host-build" "$flags" "${host}_host"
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
  *)
    echo "unknown host: $host"
    exit 2
    ;;
esac
