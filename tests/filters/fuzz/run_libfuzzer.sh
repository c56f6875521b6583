#!/usr/bin/env bash
# The result decoders' harnesses under libFuzzer, through the base area's script with the
# pipeline, result-decoder and algorithm sources they drive (only those: the control object would
# pull in every filter): run_libfuzzer.sh [seconds per harness] [harness...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
dp=$root/dataprocess
sources=""
for name in CBaseDataFollowPushOutput CDataFollowBufferList CDataFollowOutputList CParallelDataSeperator \
    CRadarListenerDispatcher CReplaySpeedController DataFollowBuffer IBaseDataFollowFilter PipelineThreadMark \
    RadarListeners; do
  sources+="$dp/acquisition/$name.cpp "
done
for name in CRadarDataFilter CRadarDecoderFrame RadarPlaneItem CRadarResultRecordFrame IRadarVitalSignFilter RadarVitalSignResult \
    CRadarDataFilter_ResultVS10 CRadarDataFilter_ResultVS0A CRadarDataFilter_ResultVS0B CRadarDataFilter_ResultGR \
    CRadarDataFilter_ResultABD CRadarDataFilter_ResultMTT; do
  sources+="$dp/filters/$name.cpp "
done
export FUZZ_EXTRA_SOURCES="$sources $(ls "$dp"/math/*.cpp | tr '\n' ' ') $dp/algorithms/RadarResolution.cpp \
$dp/algorithms/CGestureCombiner.cpp $dp/algorithms/GestureClock.cpp"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-results} \
  FUZZ_EXTRA_LIBS="-lfftw3 -lz" FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-8192} \
  exec "$root/tests/base/fuzz/run_libfuzzer.sh" "${1:-60}" "${@:2:99}" \
  $([[ $# -gt 1 ]] || echo vs10_record_fuzz vs0a_record_fuzz vs0b_record_fuzz gr_record_fuzz abd_record_fuzz \
    mtt_v0_record_fuzz mtt_v1_record_fuzz)
