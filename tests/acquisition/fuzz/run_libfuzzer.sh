#!/usr/bin/env bash
# Builds this folder's fuzz harnesses for libFuzzer through the base area's script, with the
# protocol sources and the fake device that serves the replies. Usage: as there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
devices=$root/dataprocess/acquisition/devices
export FUZZ_HARNESS_DIR=$here
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-acquisition}
export FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096}
export FUZZ_EXTRA_SOURCES="$devices/IRadarDevice.cpp $devices/IRadarProtocol.cpp $devices/RadarProtocol.cpp \
$devices/RadarProtocolReplies.cpp $devices/CRadarProtocolDevice.cpp $devices/CRadarProtocolDeviceRegisters.cpp \
$devices/CRadarProtocolDeviceConfig.cpp $root/tests/support/FakeRadarDevice.cpp"
exec bash "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
