#!/usr/bin/env bash
# The data-path and protocol-reply harnesses of this folder under libFuzzer, through the base
# area's script with the sources they drive: run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
acquisition=$root/dataprocess/acquisition
devices=$acquisition/devices
export FUZZ_EXTRA_SOURCES="$acquisition/MCUDataWrapper.cpp $acquisition/CDataFollowBufferList.cpp \
$acquisition/DataFollowBuffer.cpp $devices/IRadarDevice.cpp $devices/IRadarProtocol.cpp $devices/RadarProtocol.cpp \
$devices/RadarProtocolReplies.cpp $devices/CRadarProtocolDevice.cpp $devices/CRadarProtocolDeviceRegisters.cpp \
$devices/CRadarProtocolDeviceConfig.cpp $root/tests/support/FakeRadarDevice.cpp"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-acquisition} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "$@"
