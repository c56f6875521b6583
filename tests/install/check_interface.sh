#!/usr/bin/env bash
# usage: check_interface.sh <build dir> <scratch dir> <clang++> [--plant]
# Installs the build into the scratch folder and checks that the installed libraries define
# everything the installed headers declare, and that every class they hand a host is defined
# there. With --plant, a header is added first that declares a function, a class method and a
# variable that nothing defines, and hands out classes that nothing defines (as a result, as a
# parameter, through a typedef): the check must fail and name each, and nothing else.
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
class CPlantedHidden;
struct tagPlantedArgs;
typedef struct tagPlantedAlias PLANTED_ALIAS;
inline CPlantedHidden* PlantedHandsOut() { return nullptr; }
class CPlantedTaker {
public:
    void Take(const tagPlantedArgs& args) { (void)&args; }
    void TakeAlias(PLANTED_ALIAS* alias) { (void)alias; }
private:
    struct Inside;  // the host never sees it
    Inside* Private() { return nullptr; }
};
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
for line in "CPlantedHidden by PlantedHandsOut CPlantedHidden *()" \
            "tagPlantedArgs by CPlantedTaker::Take void (const tagPlantedArgs &)" \
            "tagPlantedAlias by CPlantedTaker::TakeAlias void (PLANTED_ALIAS *)"; do
  grep -qF "incomplete class handed to the host: $line (planted/Planted.h)" "$scratch/report.txt"
done
# Only the planted ones: the rest of the installed interface links and is whole.
[ "$(grep -c "^not defined by the installed libraries:" "$scratch/report.txt")" -eq 4 ]
[ "$(grep -c "^incomplete class handed to the host:" "$scratch/report.txt")" -eq 3 ]
