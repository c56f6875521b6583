#!/usr/bin/env bash
# The floor script against a private copy of dataprocess/: the copy as it is passes; an include
# from a higher floor, planted in any floor and spelt any way, fails with its file and line named.
# Usage: check_dataprocess_floors_test.sh <floor script> <source tree>
set -euo pipefail
script=$1
source_tree=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Two levels below the scratch folder; nothing above it may change.
tree=$scratch/floors/tree
mkdir -p "$tree"
touch "$scratch/marker"

fail() { echo "FAIL: $*" >&2; exit 1; }
outside() {
  (cd "$scratch" && find . -path ./floors/tree -prune -o -print | sort)
  (cd "$source_tree" && find dataprocess -printf "%p %s %T@\n" | sort)
}
before=$(outside)

cp -r "$source_tree/dataprocess" "$tree/dataprocess"
out=$(bash "$script" "$tree" 2>&1) || fail "the tree as it is was refused: $out"

# One include from a higher floor appended to a real kernel file, as a careless edit would do.
kernel=$tree/dataprocess/algorithms/RadarResolution.cpp
printf '#include "dataprocess/processing/CRadarProcessFilter.h"\n' >>"$kernel"
line=$(wc -l <"$kernel")
if out=$(bash "$script" "$tree" 2>&1); then fail "a kernel including a process filter passed: $out"; fi
grep -qF "dataprocess/algorithms/RadarResolution.cpp:$line:#include \"dataprocess/processing/" <<<"$out" ||
  fail "the planted kernel file is not named: $out"
cp "$source_tree/dataprocess/algorithms/RadarResolution.cpp" "$kernel"

# Planted files: folder | file | text | whether the script must refuse it. The refused ones are
# named, each by its own line, and the allowed ones are not; the allowed ones alone pass.
cases=(
  "math|Planted.h|#include \"dataprocess/parameter/RadarParameter.h\"|refuse"
  "parameter|Planted.cpp|  #  include \"dataprocess/registers/RadarRegisterSection.h\"|refuse"
  "registers|Planted.h|#include \"../algorithms/RadarResolution.h\"|refuse"
  "acquisition/devices|Planted.cpp|#include \"dataprocess/control/CRadarControl.h\"|refuse"
  "acquisition|Planted.h|#include\"dataprocess/filters/CRadarDataFilter.h\"|refuse"
  "filters|Planted.cpp|#include \"dataprocess/processing/CRadarProcessFilter.h\"|refuse"
  "processing|Planted.cpp|#include \"dataprocess/control/CRadarControl.h\"|refuse"
  "control|Planted.cpp|#include \"dataprocess/math/CComplexMat.h\"|pass"
  "processing|Planted.h|#include \"dataprocess/processing/CRadarProcessFilter.h\"|pass"
  "math|Planted.cpp|// #include \"dataprocess/control/CRadarControl.h\" in a comment is no include|pass"
  "algorithms|Planted.cpp|#include \"common/base/DbgOutput.h\"|pass"
)
for case in "${cases[@]}"; do
  IFS='|' read -r folder name text verdict <<<"$case"
  [[ $verdict == pass ]] && printf '#pragma once\n%s\n' "$text" >"$tree/dataprocess/$folder/$name"
done
out=$(bash "$script" "$tree" 2>&1) || fail "allowed includes were refused: $out"
for case in "${cases[@]}"; do
  IFS='|' read -r folder name text verdict <<<"$case"
  [[ $verdict == refuse ]] && printf '#pragma once\n%s\n' "$text" >"$tree/dataprocess/$folder/$name"
done
if out=$(bash "$script" "$tree" 2>&1); then fail "includes from higher floors passed: $out"; fi
for case in "${cases[@]}"; do
  IFS='|' read -r folder name text verdict <<<"$case"
  named=0
  grep -qF "dataprocess/$folder/$name:2:" <<<"$out" && named=1
  [[ $verdict == refuse && $named == 0 ]] && fail "$folder/$name is not named: $text"
  [[ $verdict == pass && $named == 1 ]] && fail "$folder/$name is named: $text"
  rm "$tree/dataprocess/$folder/$name"
done

# A new folder has no place among the floors until the script gives it one.
mkdir "$tree/dataprocess/extras"
printf '#include "dataprocess/math/CComplexMat.h"\n' >"$tree/dataprocess/extras/Extra.cpp"
if out=$(bash "$script" "$tree" 2>&1); then fail "a folder outside the floors passed: $out"; fi
grep -qF "dataprocess/extras: not a floor" <<<"$out" || fail "the new folder is not named: $out"

[[ $(outside) == "$before" ]] || fail "something outside the private copy changed"
echo "floor script: the tree passes, includes from a higher floor fail with their files named"
