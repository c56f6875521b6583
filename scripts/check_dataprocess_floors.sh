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

for ((i = 0; i < ${#floors[@]} - 1; i++)); do
  [[ -d ${floors[i]} ]] || continue
  higher=$(IFS='|'; echo "${floors[*]:i+1}")
  # Written from the tree's top ("dataprocess/control/...") or relative ("../control/...").
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(dataprocess/|(\.\./)+)(${higher})/"
  hits=$(find "${floors[i]}" -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' \
      -o -name '*.hpp' -o -name '*.inl' \) -print0 | xargs -0 -r grep -nHE "$pattern" || true)
  [[ -n $hits ]] && found+=$(sed 's|^|dataprocess/|' <<<"$hits")$'\n'
done

if [[ -n $found ]]; then
  echo "Includes from a higher floor of dataprocess/ (floors from the bottom: ${floors[*]}):" >&2
  printf '%s' "$found" | sort >&2
  exit 1
fi
echo "dataprocess floors: every folder includes only from its own floor and those below (${floors[*]})"
