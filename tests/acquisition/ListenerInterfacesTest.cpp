/*
 * Pins down which listener interfaces can be used as they stand and which make a listener supply
 * its own bodies. Small structs override some, all or none of an interface's methods, and
 * std::is_abstract then shows whether a pure one is left. The other tests call default bodies
 * directly and check that listeners can be copied.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "dataprocess/acquisition/RadarListeners.h"

namespace {

struct OnlySourceData : IRadarSourceDataListener {
    void OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t) override {}
};
struct GestureHalf : IRadarGestureRecognizeListener {};
// Leaves OnRadarVitalSignResultUpdateWave pure, so it stays abstract; VitalSignFull derives from
// it and adds just that one.
struct VitalSignPartly : IRadarVitalSignListener {
    void OnRadarVitalSignResultPhase(double, double, double, uint64_t) override {}
    void OnRadarVitalSignResultRate(double, double, double, int, int, uint64_t) override {}
};
struct VitalSignFull : VitalSignPartly {
    void OnRadarVitalSignResultUpdateWave(int, double*, double*, uint64_t) override {}
};
struct PointCloudFull : IRadarPointCloudListener {
    void OnRadarPointCloudInfoList(uint64_t, CPtrCtrl*, uint64_t) override {}
};
struct ChannelDataFull : IRadarChannelDataListener {
    void OnRadarChannelDataInfo(uint64_t, int, int, const void*, int, uint64_t) override {}
};
struct GestureFull : IRadarGestureRecognizeListener {
    void OnRadarGestureRecognizeResult(int, int, double, double, double, double, uint64_t) override {}
};

TEST(ListenerInterfaces, DefaultsMakeConcreteClassesWherePureOnesStayAbstract) {
    // OnlySourceData overrides a single method, so it is concrete only while the rest of its
    // interface has default bodies.
    EXPECT_FALSE(std::is_abstract<OnlySourceData>::value);
    EXPECT_FALSE(std::is_abstract<IRadarDeviceListener>::value);
    EXPECT_FALSE(std::is_abstract<IRadarDataParseResultListener>::value);
    EXPECT_FALSE(std::is_abstract<IRadarDataProcessListener>::value);
    EXPECT_FALSE(std::is_abstract<IRadarObjectDetectListener>::value);
    EXPECT_FALSE(std::is_abstract<IRadarABDResultListener>::value);
    EXPECT_FALSE(std::is_abstract<IFileRadarDataSource>::value);

    EXPECT_TRUE(std::is_abstract<GestureHalf>::value);
    EXPECT_TRUE(std::is_abstract<VitalSignPartly>::value);
    EXPECT_TRUE(std::is_abstract<IRadarPointCloudListener>::value);
    EXPECT_TRUE(std::is_abstract<IRadarChannelDataListener>::value);
    EXPECT_FALSE(std::is_abstract<VitalSignFull>::value);
    EXPECT_FALSE(std::is_abstract<PointCloudFull>::value);
    EXPECT_FALSE(std::is_abstract<ChannelDataFull>::value);
    EXPECT_FALSE(std::is_abstract<GestureFull>::value);
}

TEST(ListenerInterfaces, DefaultBodiesLetFramesPassAndKeepTheDevicePath) {
    IRadarDataParseResultListener parse;
    // Starts non-zero so that the check shows the default body really writes 0, rather than
    // leaving the flag alone.
    int drop = 7;
    parse.OnRadarFrameDataParseReady(3, &drop, 0);
    EXPECT_EQ(drop, 0);
    parse.OnRadarFrameDataParseReady(3, nullptr, 0);  // a null flag is accepted

    IFileRadarDataSource files;
    char path[260] = "a.bin";
    int offset = 5;
    // The default returns 1 and must leave both in-out arguments untouched, so the caller goes on
    // with the path and offset it passed in.
    EXPECT_EQ(files.OnFileRadarReadFileStart(path, &offset, 9), 1);
    EXPECT_STREQ(path, "a.bin");
    EXPECT_EQ(offset, 5);
}

TEST(ListenerInterfaces, CopiesAreAllowedAndCopyNothing) {
    OnlySourceData a;
    // These two lines would not compile if the interface's copy operations were deleted.
    OnlySourceData b(a);
    b = a;
    EXPECT_TRUE(std::is_copy_constructible<IRadarDeviceListener>::value);
    EXPECT_TRUE(std::is_copy_assignable<IFileRadarDataSource>::value);
}

}  // namespace
