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

// Each field on its own: what the frame's planes and matrices add up to is the control object's
// to bound (the filters that are on size them), so a product of allowed fields is allowed here.
TEST(RadarFrameBounds, NamesTheFirstFieldBeyondItsBound) {
    const FrameCase cases[] = {
        {"defaults", 0, 1, 0, 32, 64, nullptr},
        {"largest profile (Sarvo, 4 chips in turn)", 4, 4, 1, 128, 256, nullptr},
        {"Sarvo at its register limits", 4, 4, 0, 4095, 2047, nullptr},
        {"Vorn V rows in turn", 6, 4, 1, 128, 1024, nullptr},
        {"one long chirp", 7, 1, 0, 1, 2048, nullptr},
        {"most chirps and samples", 0, 1, 0, 4096, 4096, nullptr},
        {"counts below 1 are the decoders' to refuse", 0, 1, 0, -5, 0, nullptr},
        {"chirps", 0, 1, 0, 200000, 64, "chirpsPerFrame(200000) above 4096"},
        {"chirps first", 0, 1, 0, 4097, 5000, "chirpsPerFrame(4097) above 4096"},
        {"samples", 0, 1, 0, 32, 4097, "samplesPerChirp(4097) above 4096"},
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
