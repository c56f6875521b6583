// The Sarvo decoder on any bytes under small random set-ups: byte orders, chips, waves.
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"
#include "decoder_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decoder_fuzz::Input input(data, size);
    // The global outlives the call, so it is initialised before the fields below are set and
    // nothing from the previous input stays in them.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    const int kinds[3] = {RADAR_DATA_RAW, RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT};
    chip.chipType = RADAR_CHIP_SENSOR_SARVO;
    // The set-up uses 32 bytes in a fixed order, this one first; the stream is what follows.
    chip.dataType = kinds[input.Pick(0, 2)];
    chip.dspOutputType = input.Pick(0, 1);
    chip.chipCount = input.Pick(1, 2);
    chip.TxUseTDM = input.Pick(0, 1);
    chip.RxChannelBit[0] = input.Pick(0, 15);
    chip.RxChannelBit[1] = input.Pick(0, 15);
    chip.chirpsPerFrame = input.Pick(1, 8);
    chip.samplesPerChirp = input.Pick(1, 6);
    chip.DSRate = input.Pick(0, 2);
    tagRADAR_EXTRA_WAVE_INFO& waves = gRadarParameter.extraWaveInfo;
    // Count and index are drawn independently, so the index can be negative or lie past the count,
    // such as index 3 with a count of 1.
    waves.extraWaveCount = input.Pick(-1, 3);
    waves.dataProcessWaveIndex = input.Pick(-2, 3);
    waves.frameAlternate = input.Pick(0, 1);
    waves.chirpCombineMode = input.Pick(0, 2);
    gRadarParameter.bgRemoveInfo.BGChirpAccAvgEnable = input.Pick(0, 1);
    gRadarParameter.bgRemoveInfo.BGAccAvgCount = input.Pick(-1, 4);
    gRadarParameter.calibrationInfo.RxNeedRemap = input.Pick(0, 1);
    for (int r = 0; r < 16; ++r) gRadarParameter.calibrationInfo.remapRxIndex[r] = input.Pick(-1, 9);
    CRadarDataFilter_Sarvo decoder;
    // Planes hold 1 to 8 x 6 = 48 values, and blocks of at most 64 bytes let a record be split
    // over several pushes.
    decoder_fuzz::Run(decoder, input, static_cast<uint32_t>(chip.chirpsPerFrame * chip.samplesPerChirp), 64);
    return 0;
}
