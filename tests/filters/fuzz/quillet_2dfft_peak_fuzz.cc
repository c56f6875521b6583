// The Quillet peak-list decoder on any bytes, cut anywhere, under four configurations.
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFTPeak.h"
#include "tests/filters/fuzz/decoder_frame_fuzz_run.h"
#include "tests/support/RadarPeakStreamGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Selectors that are multiples of 4 keep the base set-up of 8 Doppler bins and 8 columns; the
    // other three remainders each change chips, columns or layout.
    return zolt_fuzz::RunDecoderFuzz<CRadarDataFilter_Quillet_2DFFTPeak>(data, size, [](uint8_t selector) {
        zolt_test::RadarPeakSettings s;
        s.dopplerBins = 8;
        s.columns = 8;
        switch (selector % 4) {
            case 1: s.chipType = 0; break;
            // The columns run from 250 to 259, so the window crosses 255, the largest value one
            // byte can hold.
            case 2: s.chipCount = 2; s.startColumn = 250; s.columns = 10; break;
            case 3: s.chipType = 0; s.chipCount = 2; s.layout = zolt_test::RadarStreamLayout::ByteDealt;
                    s.remap = true; s.remapRxIndex[0] = 5; break;
            default: break;
        }
        const zolt_test::RadarPeakStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        // The plane width comes from the generator, not from s.columns, so the expected size
        // follows the plane the generator describes.
        return zolt_fuzz::DecoderFuzzShape{gen.ItemsPerFrame(),
                                           static_cast<uint32_t>(s.dopplerBins * gen.PlaneColumns())};
    });
}
