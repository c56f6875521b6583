// The raw ADC record decoder on any bytes under small random layouts and chirp timings.
#include "dataprocess/filters/CRadarDataFilter_Raw.h"
#include "decoder_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each Pick uses up one byte, so the set-up takes the first 37 bytes and the stream starts
    // after them; a shorter input reads zeros and pushes no block. Adding or moving a Pick changes
    // what saved inputs mean.
    decoder_fuzz::Input input(data, size);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.chipType = input.Pick(0, 6);
    chip.chipCount = input.Pick(1, 2);
    chip.TxUseTDM = input.Pick(0, 1);
    chip.sourceType = input.Pick(1, 4);
    chip.dataType = RADAR_DATA_RAW;
    chip.RxChannelBit[0] = input.Pick(0, 15);
    chip.RxChannelBit[1] = input.Pick(0, 15);
    chip.chirpsPerFrame = input.Pick(1, 8);
    chip.samplesPerChirp = input.Pick(1, 8);
    chip.rawSampleSize = input.Pick(-1, 10);
    chip.rawSampleRate = input.Pick(-1, 3);
    chip.rawSampleOffset = input.Pick(-2, 5);
    chip.chirpStartTimeUS = input.Pick(0, 3);
    // A byte divisible by 10 (26 of the 256 values) multiplies the up time by 1e30, giving as much
    // as 4e31.
    chip.chirpUpTimeUS = input.Pick(0, 40) * (input.Pick(0, 9) == 0 ? 1e30 : 1.0);
    chip.chirpDownTimeUS = input.Pick(0, 3);
    chip.chirpStopTimeUS = input.Pick(0, 3);
    chip.framePreTimeUS = input.Pick(0, 50);
    chip.samplesPerSecond = input.Pick(0, 4) * 1000000;
    gRadarParameter.bgRemoveInfo.BGChirpAccAvgEnable = input.Pick(0, 1);
    gRadarParameter.bgRemoveInfo.BGAccAvgCount = input.Pick(-1, 4);
    gRadarParameter.calibrationInfo.RxNeedRemap = input.Pick(0, 1);
    for (int r = 0; r < 16; ++r) gRadarParameter.calibrationInfo.remapRxIndex[r] = input.Pick(-1, 9);
    CRadarDataFilter_Raw decoder;
    // Both factors are at least 1, so the plane check, which 0 would switch off, stays on; the
    // largest plane is 8 x 8 = 64 values.
    decoder_fuzz::Run(decoder, input, static_cast<uint32_t>(chip.chirpsPerFrame * chip.samplesPerChirp), 128);
    return 0;
}
