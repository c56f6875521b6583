// The self-test decoder on any bytes under small random frame sizes and channel sets.
#include "dataprocess/filters/CRadarDataFilter_Bist.h"
#include "decoder_fuzz_run.h"

// Resets the parameters first, so no input inherits fields from the one before.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decoder_fuzz::Input input(data, size);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.chipType = input.Pick(0, 6);
    chip.sourceType = input.Pick(1, 4);
    chip.dspOutputType = input.Pick(0, 1);
    chip.bistData = 1;
    chip.RxChannelBit[0] = input.Pick(0, 15);
    // The ranges here reach down to -1 and take in 0, so unusable frame sizes are tried along with
    // good ones.
    chip.chirpsPerFrame = input.Pick(-1, 4);
    chip.rawSampleSize = input.Pick(-1, 8);
    chip.bytesPerFrame = input.Pick(-100, 100);
    const uint32_t planeValues = static_cast<uint32_t>(chip.chirpsPerFrame * chip.rawSampleSize);
    // Built only after the parameters are set, anew for each input.
    CRadarDataFilter_Bist decoder;
    decoder_fuzz::Run(decoder, input, planeValues, 64);
    return 0;
}
