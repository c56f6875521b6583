// The Vorn decoder on any bytes under small random set-ups of its three record kinds.
#include "dataprocess/filters/CRadarDataFilter_Vorn.h"
#include "decoder_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The set-up takes 31 bytes, one for each Pick, and the rest is the stream. The order of the
    // Picks is therefore the input format.
    decoder_fuzz::Input input(data, size);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    const int kinds[4] = {RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_RDM, RADAR_DATA_HAS_FFT, RADAR_DATA_RAW};
    chip.dataType = kinds[input.Pick(0, 3)];
    chip.chipType = input.Pick(0, 1) != 0 ? RADAR_CHIP_SENSOR_VORNV : RADAR_CHIP_SENSOR_VORNIV;
    chip.chipCount = input.Pick(1, 2);
    chip.TxUseTDM = input.Pick(0, 1);
    chip.sourceType = input.Pick(0, 1) != 0 ? RADAR_SOURCE_DEVKX2 : RADAR_SOURCE_TTY;
    chip.chirpsPerFrame = input.Pick(1, 8);
    chip.samplesPerChirp = input.Pick(1, 12);
    chip.DSRate = input.Pick(0, 2);
    chip._1DFFTOutputStartCol = input.Pick(0, 3);
    chip._2DFFTOutputStartCol = input.Pick(0, 3);
    chip._2DFFTOutputStartRow = input.Pick(0, 3);
    // The frame length is a multiple of 8 from 0 to 2040 and is not tied to the chirps and samples
    // drawn above, so it can be zero or disagree with the plane size.
    chip.bytesPerFrame = input.Pick(0, 255) * 8;
    gRadarParameter.bgRemoveInfo.BGChirpAccAvgEnable = input.Pick(0, 1);
    gRadarParameter.bgRemoveInfo.BGAccAvgCount = input.Pick(-1, 4);
    gRadarParameter.calibrationInfo.RxNeedRemap = input.Pick(0, 1);
    for (int r = 0; r < 16; ++r) gRadarParameter.calibrationInfo.remapRxIndex[r] = input.Pick(-1, 6);
    // The size is kept as a plain number because chip refers to the global, which Run initialises
    // again when it ends. The largest is 8 x 12 = 96 values.
    const uint32_t planeValues = static_cast<uint32_t>(chip.chirpsPerFrame * chip.samplesPerChirp);
    CRadarDataFilter_Vorn decoder;
    decoder_fuzz::Run(decoder, input, planeValues, 96);
    return 0;
}
