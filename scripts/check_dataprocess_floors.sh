#!/usr/bin/env bash
# Fails, naming each file and line, when a folder of dataprocess/ includes from a higher floor.
# The floors follow the road of one block: a floor includes from itself and the floors below
# (common/ always), never from above, so a reader can stop at any floor and ignore the rest.
# A folder of dataprocess/ that is not a floor fails too: a new folder must be given its place.
# Usage: check_dataprocess_floors.sh [source tree]   (default: this repository)
set -euo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)

floors=(math parameter registers algorithms acquisition filters processing control)

found=""
cd "$root/dataprocess"
for dir in */; do
  dir=${dir%/}
  known=0
  for floor in "${floors[@]}"; do [[ $dir == "$floor" ]] && known=1; done
  if ((!known)); then
    found+="dataprocess/$dir: not a floor (place it in scripts/check_dataprocess_floors.sh)"$'\n'
  fi
done

# One pass over every floor: an include names a floor written from the tree's top
# ("dataprocess/control/...") or relative ("../control/..."); it is refused when that floor
# lies above the including file's own.
present=()
for floor in "${floors[@]}"; do [[ -d $floor ]] && present+=("$floor"); done
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(dataprocess/|(\.\./)+)($(IFS='|'; echo "${floors[*]}"))/"
hits=$(grep -rnHE --include='*.c' --include='*.cc' --include='*.cpp' --include='*.h' --include='*.hpp' \
    --include='*.inl' "$pattern" "${present[@]}" | awk -v floors="${floors[*]}" '
  BEGIN { n = split(floors, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
  {
    split($0, path, "/"); text = $0; sub(/^[^:]*:[^:]*:/, "", text)
    match(text, /"(dataprocess\/|(\.\.\/)+)[a-z]+\//); target = substr(text, RSTART + 1, RLENGTH - 2)
    sub(/^(dataprocess\/|(\.\.\/)+)/, "", target)
    if (rank[target] > rank[path[1]]) print "dataprocess/" $0
  }' || true)
[[ -n $hits ]] && found+=$hits$'\n'

if [[ -n $found ]]; then
  echo "Includes from a higher floor of dataprocess/ (floors from the bottom: ${floors[*]}):" >&2
  printf '%s' "$found" | sort >&2
  exit 1
fi
echo "dataprocess floors: every folder includes only from its own floor and those below (${floors[*]})"
