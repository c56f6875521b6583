#!/usr/bin/env bash
# usage: check_scripts_from_empty_folder.sh <build tree> <scratch folder inside it>
# Every fuzz script (tests/*/fuzz/run_*.sh) configures the libFuzzer tree from an empty build
# folder, the way a fresh checkout runs it, and lists the commands that would build each of its
# harnesses: every one is a target of the tree, linked from the library targets, so nothing left
# in a folder can stand in for a source a harness needs and no source list can fall behind. Every
# harness of tests/*/fuzz is run by some script. Compiling the whole instrumented tree takes many
# minutes on a cold compiler cache and the plan is what can drift, so only one harness, whose
# target needs the fewest sources, is built for real and run once over its seed corpus.
# The scripts share the tree the first one made. They write only into their build folder, two
# levels below the scratch folder; the scratch folder's other entries and the checkout's files must
# be left as they were.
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
planned=" "
for script in "$root"/tests/*/fuzz/run_*.sh; do
  line=$(FUZZ_BUILD_DIR=$out FUZZ_PLAN_ONLY=1 bash "$script" 10) || { echo "${script#"$root"/}: $line"; exit 1; }
  echo "${script#"$root"/}: $line"
  planned+="${line#planned: } "
done
for source in "$root"/tests/*/fuzz/*_fuzz.cc; do
  name=$(basename "$source" .cc)
  [[ $planned == *" $name "* ]] || { echo "no fuzz script runs $name (${source#"$root"/})"; exit 1; }
done

FUZZ_BUILD_DIR=$out FUZZ_RUNS=0 FUZZ_JOBS=2 bash "$root/tests/base/fuzz/run_libfuzzer.sh" 10 hex_parse_fuzz
[[ -x $out/hex_parse_fuzz ]]

[[ "$(beside)" == "$before_beside" ]] || { echo "the scripts changed $scratch outside $scratch/private"; exit 1; }
[[ "$(sources)" == "$before_sources" ]] || { echo "the scripts changed the checkout outside build/"; exit 1; }
