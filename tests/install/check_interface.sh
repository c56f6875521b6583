#!/usr/bin/env bash
# usage: check_interface.sh <build dir> <scratch dir> <clang++> [--plant]
# Installs the build into the scratch folder and checks that the installed libraries define
# everything the installed headers declare. With --plant, a header declaring a function, a class
# method and a variable that nothing defines is added first: the check must fail and name each.
set -euo pipefail
build=$1 scratch=$2 cxx=$3 plant=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
if [ -z "$plant" ]; then
  exec /usr/bin/python3 "$here/check_installed_interface.py" "$prefix" "$scratch/work" "$cxx"
fi

mkdir -p "$prefix/include/zolt/planted"
cat > "$prefix/include/zolt/planted/Planted.h" <<'HEADER'
#pragma once
#include "dataprocess/zolt_dataprocess_export.h"
ZOLT_DATAPROCESS_API int PlantedNowhereDefined(int value);
class ZOLT_DATAPROCESS_API CPlantedNowhere {
public:
    inline int Inline() const { return 1; }
    void Undefined();
    static int sUndefinedCount;
};
extern "C" ZOLT_DATAPROCESS_API double gPlantedNowhere;
HEADER
set +e
/usr/bin/python3 "$here/check_installed_interface.py" "$prefix" "$scratch/work" "$cxx" > "$scratch/report.txt" 2>&1
status=$?
set -e
cat "$scratch/report.txt"
[ "$status" -eq 1 ]
for name in "PlantedNowhereDefined int (int)" "CPlantedNowhere::Undefined void ()" "CPlantedNowhere::sUndefinedCount int" \
            "gPlantedNowhere double"; do
  grep -qF "not defined by the installed libraries: $name (planted/Planted.h)" "$scratch/report.txt"
done
# Only the planted ones: the rest of the installed interface links.
[ "$(grep -c "^not defined by the installed libraries:" "$scratch/report.txt")" -eq 4 ]
