// End to end through the exports: a generated recording of two moving reflectors (1-D FFT data,
// 64 bins, 32 chirps) is loaded and replayed by the control object with object detection
// enabled; the MOD filter's reports reach the listeners registered by the MOD families and equal
// the python peer's for the same planes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarModFilterExports.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "tests/processing/ModFilterFixture.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

class ModReplay : public ModFilterFixture {
protected:
    void SetUp() override {
        ModFilterFixture::SetUp();
        char folderTemplate[] = "/tmp/zolt_mod_replay_XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        mFolder = folderTemplate;
    }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
        ZOLT_Interface_RadarProcessFilter_DelAll_MOD_ObjectDetectListener();
        ZOLT_Interface_RadarProcessFilter_DelAll_MOD_DataProcessListener();
        ZOLT_Interface_RadarProcessFilter_DelAll_MOD_GestureRecognizeListener();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        std::filesystem::remove_all(mFolder);
        ModFilterFixture::TearDown();
    }

    static CRadarProcessFilter_MOD* Filter() {
        return static_cast<CRadarProcessFilter_MOD*>(RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MOD));
    }

    // Replays the whole recording once and waits until the filter has processed every frame.
    void Replay(int frames) {
        // The count starts from 0 at every start.
        ZOLT_Interface_RadarCtrl_Start();
        ASSERT_TRUE(WaitUntil([&] { return Filter()->GetProcessedCount() >= frames; }, 120000));
        ZOLT_Interface_RadarCtrl_Stop();
    }

    std::string mFolder;
};

TEST_F(ModReplay, RecordingThroughTheExportsMatchesThePeer) {
    // dataType 1, 64 bins, 32 chirps; Hamming range window, calibration, background learned over
    // 3 frames, clutter removal, line targets.
    const Scene scene{"replay", 1, 64, 32, 64, 64, 0, 64, 1, 1, 0, 0, 1, 1, 0, 96, 1, 1, 16, 1};
    constexpr int kRx = 2;
    const SampleFunc movers = BinMovers();
    RadarStreamSettings settings;
    settings.chirps = scene.rows;
    settings.bins = scene.samples;
    settings.sample = [&](int frame, int tx, int rx, int slot, int bin) {
        const auto iq = movers(frame, tx * kRx + rx, slot, bin);
        return RadarSampleIQ{iq.first, iq.second};
    };
    RadarStreamGenerator generator(settings);
    generator.WriteFolder(mFolder, scene.frames, 1);

    ASSERT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile((mFolder + "/FILE_Radar_Config.ini").c_str()), 1);
    Defaults();
    Configure(scene);
    // The decoder would average chirps over this many frames before its first output.
    gRadarParameter.bgRemoveInfo.BGAccAvgCount = 1;
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  mFolder.c_str());
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
    ModListener l;
    ZOLT_Interface_RadarProcessFilter_Add_MOD_DataProcessListener(&l, 1);
    ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener(&l, 2);
    ZOLT_Interface_RadarProcessFilter_Add_MOD_GestureRecognizeListener(&l, 3);
    Replay(scene.frames);

    // The peer reads the planes the decoder emits: per frame, channel by channel, I then Q.
    CRadarProcessFilter_MOD* filter = Filter();
    mPeerInput = PeerSettings(filter->GetTxCount(), filter->GetRxCount(), filter->GetDopplerChirps(),
                              filter->GetBackgroundFrames());
    ASSERT_EQ(filter->GetTxCount() * filter->GetRxCount(), 2);
    for (const RadarExpectedFrame& frame : generator.ExpectedFrames(scene.frames))
        for (const std::vector<int16_t>& plane : frame.planes)
            mPeerInput.append(reinterpret_cast<const char*>(plane.data()), plane.size() * sizeof(int16_t));
    ASSERT_EQ(l.ffts.size(), static_cast<size_t>(scene.frames - filter->GetBackgroundFrames() + 1));
    ASSERT_FALSE(l.gestures.empty());
    ExpectPeerAgrees(l);
    for (uint64_t u : l.users) EXPECT_EQ(u, 2u);

    // Emptied through the exports, the lists stay empty on the next replay.
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_ObjectDetectListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_DataProcessListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_GestureRecognizeListener();
    const size_t ffts = l.ffts.size(), objects = l.ObjectCalls(), gestures = l.gestures.size();
    Replay(scene.frames);
    EXPECT_EQ(l.ffts.size(), ffts);
    EXPECT_EQ(l.ObjectCalls(), objects);
    EXPECT_EQ(l.gestures.size(), gestures);
}

}  // namespace
