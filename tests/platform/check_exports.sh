#!/usr/bin/env bash
# The platform layer stays internal: no symbol of the platform archive in either library's
# dynamic table, and the process-wide services defined once, exported by ZOLT_Common only.
# Usage: check_exports.sh <libZOLT_Common.so> <libZOLT_DataProcess.so> <libZOLT_Platform.a>
#        <process-wide object files...>
set -euo pipefail
common=$1 dataprocess=$2 archive=$3
shift 3
status=0

# Strong definitions only: weak ones are the standard library's template instances, which every
# object may hold and which keep their default visibility.
globals() { nm --defined-only -g "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u; }
exports() { nm -D --defined-only "$1" | awk 'NF == 3 { print $3 }' | sort -u; }

platform=$(globals "$archive")
services=$(globals "$@")
if [[ -z "$platform" || -z "$services" ]]; then
  echo "no symbols read from $archive or the process-wide objects" >&2
  exit 1
fi

for lib in "$common" "$dataprocess"; do
  leaked=$(comm -12 <(exports "$lib") <(echo "$platform"))
  if [[ -n "$leaked" ]]; then
    echo "$(basename "$lib") exports platform symbols:" >&2
    echo "$leaked" | c++filt >&2
    status=1
  fi
  # Anything named Platform* that is exported must be a process-wide service.
  stray=$(comm -23 <(exports "$lib" | c++filt | grep -E '^Platform' | sort -u) <(echo "$services" | c++filt | sort -u))
  if [[ -n "$stray" ]]; then
    echo "$(basename "$lib") exports platform functions that are no process-wide service:" >&2
    echo "$stray" >&2
    status=1
  fi
done

missing=$(comm -13 <(exports "$common") <(echo "$services"))
if [[ -n "$missing" ]]; then
  echo "$(basename "$common") does not export these process-wide services:" >&2
  echo "$missing" | c++filt >&2
  status=1
fi

# A second copy would be a definition inside ZOLT_DataProcess, hidden or not.
copies=$(comm -12 <(nm --defined-only "$dataprocess" | awk 'NF == 3 { print $3 }' | sort -u) <(echo "$services"))
if [[ -n "$copies" ]]; then
  echo "$(basename "$dataprocess") holds its own copy of process-wide services:" >&2
  echo "$copies" | c++filt >&2
  status=1
fi

[[ $status -eq 0 ]] && echo "exports: $(echo "$services" | wc -l) process-wide services in $(basename "$common"), no platform symbol exported"
exit $status
