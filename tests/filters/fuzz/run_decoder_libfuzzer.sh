#!/usr/bin/env bash
# The decoder harnesses under libFuzzer, through the base area's script with the pipeline and
# decoder sources they drive (only those: the control object would pull in every filter):
# run_decoder_libfuzzer.sh [seconds] [harness...] (default: every stream decoder's harness). The
# range-Doppler, peak-list and VornV harnesses also take the stream generators and the decoder run
# of the test support.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
acquisition=$root/dataprocess/acquisition
filters=$root/dataprocess/filters
sources=""
for name in CBaseDataFollowPushOutput CDataFollowBufferList CDataFollowOutputList CParallelDataSeperator \
    CRadarListenerDispatcher CReplaySpeedController DataFollowBuffer IBaseDataFollowFilter PipelineThreadMark \
    RadarListeners MCUDataWrapper CBaseDataFollowPushSource CRadarDataSaver ReadBlockPool StreamDropAligner; do
  sources+="$acquisition/$name.cpp "
done
for name in CRadarDataFilter CRadarDecoderFrame CRadarDecoderStreams CRadarDecoderThrottle RadarDecoderGeometry \
    RadarPlaneItem RadarStreamSamples RadarRawRecordLayout CRadarDataFilter_Vorn CRadarDataFilter_Sarvo \
    CRadarDataFilter_Raw CRadarDataFilter_Bist CRadarDataFilter_Quillet_2DFFT CRadarDataFilter_Quillet_2DFFTPeak \
    CRadarDataFilter_VornV_1DFFT CRadarDataFilter_VornV_2DFFT CRadarRangeDopplerPlanes RadarMapGeometry \
    RadarVornVChannels RadarStreamScan RadarVornPayload CRadarStreamDecoder CRadarMapDecoder; do
  sources+="$filters/$name.cpp "
done
for name in DecoderTestRun PipelineTestKit RadarStreamGenerator RadarMapStreamGenerator RadarPeakStreamGenerator \
    RadarVornVStreamGenerator; do
  sources+="$root/tests/support/$name.cpp "
done
export FUZZ_EXTRA_SOURCES=$sources
# The decoder run of the test support also holds a googletest check: gtest is linked for it.
export FUZZ_EXTRA_LIBS="${FUZZ_EXTRA_LIBS:-} -lz -lgtest"
FUZZ_HARNESS_DIR=$here FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build/libfuzzer-decoders} \
  FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096} exec "$root/tests/base/fuzz/run_libfuzzer.sh" "${1:-60}" \
  "${@:2:99}" $([[ $# -gt 1 ]] || echo vorn_decoder_fuzz sarvo_decoder_fuzz raw_decoder_fuzz bist_decoder_fuzz \
  quillet_2dfft_fuzz quillet_2dfft_peak_fuzz vornv_1dfft_fuzz vornv_2dfft_fuzz)
