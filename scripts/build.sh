#!/usr/bin/env bash
# Installs what is missing, builds in Release and installs into ./dist.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"
source "$root/scripts/ccache_env.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZOLT_BUILD_TESTS=OFF -DZOLT_BUILD_BENCH=ON
cmake --build "$root/build/release"
cmake --install "$root/build/release" --prefix "$root/dist"
echo "Installed into $root/dist"
# A host program built against the installed copy, through find_package and pkg-config.
bash "$root/tests/install/check_consumer.sh" "$root/build/release" "$root/build/release/consumer-check" \
  "$root/tests/install/consumer" "" "$root/dist"

# The main job: the replay example, built against the installed copy, replays the sample
# recording that the install wrote with the project's stream generator (a person walking past a
# wall).
examples=$root/dist/share/zolt/examples
# Installed beside its source, it finds the libraries relative to itself: the install can move.
cmake -S "$examples/replay_report" -B "$root/build/replay-example" -G Ninja \
  -DCMAKE_PREFIX_PATH="$root/dist" -DCMAKE_INSTALL_PREFIX="$root/dist" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/replay-example"
cmake --install "$root/build/replay-example" >/dev/null
"$examples/zolt_replay_report" "$examples/sample-recording" --every 20
