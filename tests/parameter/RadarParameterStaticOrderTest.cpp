#include <gtest/gtest.h>

#include "dataprocess/parameter/RadarParameter.h"

namespace {

// Stands in for the library's control object: a static of another translation unit that
// resets the record while the program loads.
struct InitAtLoad {
    InitAtLoad() {
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        gRadarParameter.registerInfo.fpgaConfigRegister.AddData(reinterpret_cast<const void*>(uint64_t(0x1234)), -1);
    }
} gInitAtLoad;

}  // namespace

TEST(RadarParameterStaticOrder, DefaultsSetAtLoadSurviveUntilMain) {
    EXPECT_EQ(gRadarParameter.protocolInfo.SupportVersion, 2);
    EXPECT_STREQ(gRadarParameter.netDataInfo.ServerAddr, "127.0.0.1");
    EXPECT_EQ(gRadarParameter.chipConfigInfo.chipCount, 1);
    EXPECT_EQ(gRadarParameter.ostrelConfigInfo.channelRegister[3][13], 0x0100);
    ASSERT_EQ(gRadarParameter.registerInfo.fpgaConfigRegister.GetCount(), 1);
    EXPECT_EQ(reinterpret_cast<uint64_t>(gRadarParameter.registerInfo.fpgaConfigRegister.GetAt(0)), 0x1234u);
}
