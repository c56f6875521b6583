// The VornV chirp decoder on any bytes, cut anywhere, under four configurations.
#include "dataprocess/filters/CRadarDataFilter_VornV_1DFFT.h"
#include "tests/filters/fuzz/decoder_frame_fuzz_run.h"
#include "tests/support/RadarVornVStreamGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The selector picks the settings, ApplyTo puts them into the global gRadarParameter, and the
    // returned shape states what a frame and a plane must hold.
    return zolt_fuzz::RunDecoderFuzz<CRadarDataFilter_VornV_1DFFT>(data, size, [](uint8_t selector) {
        zolt_test::RadarVornVSettings s;
        s.chirps = 4;
        s.bins = 4;
        switch (selector % 4) {
            case 1: s.dataType = 0; break;
            case 2: s.txChannelBit1 = 5; s.dsRate = 2; break;
            case 3: s.layout = zolt_test::RadarStreamLayout::ByteDealt; s.averaging = true; s.averageCount = 2; break;
            default: break;
        }
        const zolt_test::RadarVornVStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        // No case changes chirps or bins, so a plane has 4 x 4 = 16 values under all four
        // configurations.
        return zolt_fuzz::DecoderFuzzShape{gen.ItemsPerFrame(), static_cast<uint32_t>(s.chirps * s.bins)};
    });
}
