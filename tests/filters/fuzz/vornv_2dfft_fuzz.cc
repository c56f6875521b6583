// The VornV range-Doppler decoder on any bytes, cut anywhere, under four configurations.
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"
#include "tests/filters/fuzz/decoder_frame_fuzz_run.h"
#include "tests/support/RadarMapStreamGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The base window has 2 rows and 8 columns in a plane of 4 x 8 bins, so it covers only half of
    // the rows.
    return zolt_fuzz::RunDecoderFuzz<CRadarDataFilter_VornV_2DFFT>(data, size, [](uint8_t selector) {
        zolt_test::RadarMapSettings s;
        s.format = zolt_test::RadarMapFormat::VornV;
        s.chipType = 6;
        s.windowRows = 2;
        s.windowColumns = 8;
        s.dopplerBins = 4;
        s.rangeBins = 8;
        switch (selector % 4) {
            // Both starts are negative: the window begins one row and four columns before index 0.
            case 1: s.rxChannelBit[1] = 1; s.startRow = -1; s.startColumn = -4; break;
            case 2: s.txChannelBit1 = 7; s.layout = zolt_test::RadarStreamLayout::ByteDealt; break;
            // The two remap entries swap receivers 0 and 1.
            case 3: s.remap = true; s.remapRxIndex[0] = 1; s.remapRxIndex[1] = 0; s.averaging = true; break;
            default: break;
        }
        const zolt_test::RadarMapStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        // The bins are the same in all cases, so a plane has 4 x 8 = 32 values.
        return zolt_fuzz::DecoderFuzzShape{gen.ItemsPerFrame(),
                                           static_cast<uint32_t>(s.dopplerBins * s.rangeBins)};
    });
}
