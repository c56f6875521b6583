// The Quillet range-Doppler decoder on any bytes, cut anywhere, under four configurations.
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "tests/filters/fuzz/decoder_frame_fuzz_run.h"
#include "tests/support/RadarMapStreamGenerator.h"

// The lambda turns one selector byte into generator settings, writes them to the global
// gRadarParameter through ApplyTo, and gives back the items per frame and values per plane.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return zolt_fuzz::RunDecoderFuzz<CRadarDataFilter_Quillet_2DFFT>(data, size, [](uint8_t selector) {
        zolt_test::RadarMapSettings s;
        s.windowRows = 2;
        s.windowColumns = 8;
        s.dopplerBins = 4;
        s.rangeBins = 8;
        switch (selector % 4) {
            // A window of 32 x 32 is larger than the 16 x 16 plane, and its start row is negative.
            case 1: s.format = zolt_test::RadarMapFormat::QuilletOld; s.windowRows = 32; s.windowColumns = 32;
                    s.dopplerBins = 16; s.rangeBins = 16; s.startRow = -3; break;
            case 2: s.chipCount = 2; s.layout = zolt_test::RadarStreamLayout::ByteDealt; s.startColumn = 5; break;
            case 3: s.chipCount = 2; s.txUseTDM = 1; s.averaging = true; s.averageCount = 3; break;
            default: break;
        }
        const zolt_test::RadarMapStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        // The product is taken after the switch because case 1 changes the bins: 16 x 16 = 256
        // values there, 4 x 8 = 32 in the others.
        return zolt_fuzz::DecoderFuzzShape{gen.ItemsPerFrame(),
                                           static_cast<uint32_t>(s.dopplerBins * s.rangeBins)};
    });
}
