#include "dataprocess/parameter/RadarFrameBounds_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct FrameCase {
    const char* name;
    int chipType;
    int chipCount;
    int tdm;
    int chirps;
    int samples;
    const char* refusal;  // nullptr: within the bounds
};

}  // namespace

// The channels of the product are Tx x Rx of all chips, as the decoders lay out their planes; the
// chip profiles all fit with room to spare.
TEST(RadarFrameBounds, NamesTheFirstFieldOrProductBeyondItsBound) {
    const FrameCase cases[] = {
        {"defaults", 0, 1, 0, 32, 64, nullptr},
        {"largest profile (Sarvo, 4 chips)", 4, 4, 0, 128, 128, nullptr},
        {"Vorn IV, 4 chips", 5, 4, 0, 64, 256, nullptr},
        {"one long chirp", 7, 1, 0, 1, 2048, nullptr},
        {"most chirps", 0, 1, 0, 4096, 64, nullptr},
        {"most samples", 0, 1, 0, 128, 4096, nullptr},
        {"product at the bound", 4, 4, 0, 256, 256, nullptr},
        {"counts below 1 are the decoders' to refuse", 0, 1, 0, -5, 0, nullptr},
        {"chirps", 0, 1, 0, 200000, 64, "chirpsPerFrame(200000) above 4096"},
        {"chirps first", 0, 1, 0, 4097, 5000, "chirpsPerFrame(4097) above 4096"},
        {"samples", 0, 1, 0, 32, 4097, "samplesPerChirp(4097) above 4096"},
        {"product over 16 channels", 4, 4, 0, 257, 256,
         "chirpsPerFrame(257) x samplesPerChirp(256) x 16 channels above 1048576 values"},
        // Vorn V sends three Tx rows per chip, in turn over the chips with TDM: 3 x 4 rows x 8 Rx.
        {"Tx rows in turn", 6, 4, 1, 128, 128,
         "chirpsPerFrame(128) x samplesPerChirp(128) x 96 channels above 1048576 values"},
        {"largest values do not wrap", 0, 1, 0, 4096, 4096,
         "chirpsPerFrame(4096) x samplesPerChirp(4096) x 2 channels above 1048576 values"},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = std::make_unique<tagRADARPARAMETER>();
        ZOLT_Interface_RadarParameter_Init(p.get());
        tagRADAR_CHIPCONFIG_INFO& chip = p->chipConfigInfo;
        chip.chipType = c.chipType;
        chip.chipCount = c.chipCount;
        chip.TxUseTDM = c.tdm;
        chip.chirpsPerFrame = c.chirps;
        chip.samplesPerChirp = c.samples;
        std::string reason = "untouched";
        EXPECT_EQ(RadarParameter_FrameWithinBounds(*p, &reason), c.refusal == nullptr);
        EXPECT_EQ(reason, c.refusal == nullptr ? "untouched" : c.refusal);
        EXPECT_EQ(RadarParameter_FrameWithinBounds(*p, nullptr), c.refusal == nullptr);
    }
}
