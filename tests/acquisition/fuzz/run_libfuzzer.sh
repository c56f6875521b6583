#!/usr/bin/env bash
# The protocol reply harnesses under libFuzzer, through the base area's script with the protocol
# sources and the fake device that serves the replies: run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
devices=$root/dataprocess/acquisition/devices
export FUZZ_EXTRA_SOURCES="$devices/IRadarDevice.cpp $devices/IRadarProtocol.cpp $devices/RadarProtocol.cpp \
$devices/RadarProtocolReplies.cpp $devices/CRadarProtocolDevice.cpp $devices/CRadarProtocolDeviceRegisters.cpp \
$devices/CRadarProtocolDeviceConfig.cpp $root/tests/support/FakeRadarDevice.cpp"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-acquisition} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
