#!/usr/bin/env bash
# usage: check_scripts_from_empty_folder.sh <build tree> <scratch folder inside it>
# Both decoder fuzz scripts configure their libFuzzer tree from an empty build folder, the way a
# fresh checkout runs them, and list the commands that would build each harness: every one is a
# target of the tree, linked from the library targets, so nothing left in a folder can stand in
# for a source the harness needs and no source list can fall behind. Compiling the instrumented tree
# takes many minutes on a cold compiler cache; the plan is what can drift, so CI checks the plan.
# The second script reuses the tree the first made. The scripts write only into their build
# folder, two levels below the scratch folder; the scratch folder's other entries and the
# checkout's files must be left as they were.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${1:?build tree} scratch=${2:?scratch folder}
# Emptied below: only ever a folder of the build tree's own.
case $scratch in
  "$build"/?*) ;;
  *) echo "scratch folder $scratch is not inside the build tree $build" >&2; exit 1 ;;
esac
command -v clang++ >/dev/null || { echo "clang++ not found" >&2; exit 1; }
mkdir -p "$scratch"
out=$scratch/private/build
rm -rf "$scratch/private"
mkdir -p "$out"
touch "$scratch/beside"
# The folder beside the private one, and the checkout's sources.
beside() { (cd "$scratch" && find . -path ./private -prune -o -printf '%p %s %T@\n' | sort); }
sources() { (cd "$root" && git status --porcelain --untracked-files=all -- . ':!build' 2>/dev/null || true); }
before_beside=$(beside)
before_sources=$(sources)

[[ -z "$(ls -A "$out")" ]]
FUZZ_BUILD_DIR=$out FUZZ_PLAN_ONLY=1 bash "$here/run_decoder_libfuzzer.sh" 10 vorn_decoder_fuzz
FUZZ_BUILD_DIR=$out FUZZ_PLAN_ONLY=1 bash "$here/run_libfuzzer.sh" 10 vs10_record_fuzz

[[ "$(beside)" == "$before_beside" ]] || { echo "the scripts changed $scratch outside $scratch/private"; exit 1; }
[[ "$(sources)" == "$before_sources" ]] || { echo "the scripts changed the checkout outside build/"; exit 1; }
