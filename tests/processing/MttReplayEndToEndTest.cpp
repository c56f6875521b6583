// End to end through the exports: a generated recording of a person walking in front of the
// sensor (1-D FFT data, 64 bins, 32-chirp frames in 16-chirp chunks) is loaded and replayed by
// the control object with MTT object detection; the reports reach the listener registered by
// the AlgorithmMTT family, equal the python peer's for the same planes and lie on the person.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarProcessListenerExports.h"
#include "tests/processing/MttFilterFixture.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

class MttReplay : public MttFilterFixture {
protected:
    void SetUp() override {
        MttFilterFixture::SetUp();
        char folderTemplate[] = "/tmp/zolt_mtt_replay_XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        mFolder = folderTemplate;
    }
    void TearDown() override {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
        ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMTT_ObjectDetectListener();
        ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(nullptr, 0);
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        std::filesystem::remove_all(mFolder);
        MttFilterFixture::TearDown();
    }

    static CRadarProcessFilter_AlgorithmMTT* Filter() {
        return static_cast<CRadarProcessFilter_AlgorithmMTT*>(
            RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MTT));
    }

    // Replays the whole recording once and waits until the filter has processed every chunk.
    void Replay(int chunks) {
        ZOLT_Interface_RadarCtrl_Start();
        ASSERT_TRUE(WaitUntil([&] { return Filter()->GetProcessedCount() >= chunks; }, 120000));
        ZOLT_Interface_RadarCtrl_Stop();
    }

    std::string mFolder;
};

TEST_F(MttReplay, RecordingThroughTheExportsMatchesThePeer) {
    constexpr int kFrames = 40, kChirps = 32, kBins = 64;
    Defaults();
    SetGeometry(kBins, kChirps, 16, 1000);
    const MttSampleFunc person = WalkingPerson(kChirps, true, kBins, GetRangeResolution(&gRadarParameter));
    RadarStreamSettings settings;
    settings.chirps = kChirps;
    settings.bins = kBins;
    settings.sample = [&](int frame, int, int rx, int slot, int bin) {
        const auto iq = person(frame, rx, slot, bin);
        return RadarSampleIQ{iq.first, iq.second};
    };
    RadarStreamGenerator generator(settings);
    generator.WriteFolder(mFolder, kFrames, 1);

    ASSERT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile((mFolder + "/FILE_Radar_Config.ini").c_str()), 1);
    Defaults();
    SetGeometry(kBins, kChirps, 16, 1000);
    // The decoder would average chirps over this many frames before its first output.
    gRadarParameter.bgRemoveInfo.BGAccAvgCount = 1;
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  mFolder.c_str());
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
    ObjectListenerFake listener;
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMTT_ObjectDetectListener(&listener, 5);
    Replay(2 * kFrames);

    for (const RadarExpectedFrame& frame : generator.ExpectedFrames(kFrames)) {
        ASSERT_GE(frame.planes.size(), 4u);
        AppendChunks(&mPeerData, {frame.planes.begin(), frame.planes.begin() + 4});
    }
    const std::vector<ObjectListenerFake::Call> calls = listener.Calls();
    // A report every 3 chunks once the background is learned.
    size_t reports = 0;
    for (int chunk = std::max(Filter()->GetBackgroundFrames(), 1); chunk <= 2 * kFrames; ++chunk) reports += chunk % 3 == 0;
    ASSERT_EQ(calls.size(), reports);
    const int held = ExpectPeerAgrees(PeerSettings(2 * kFrames, 0), mPeerData, calls);
    EXPECT_GT(held, 10);
    // On the person, not on the wall behind.
    const int near = RecordsAtPersonRange(calls, [](uint64_t chunk) { return WalkingPersonRange(chunk, 16); }, 0.6);
    EXPECT_GE(near, 0.8 * held) << near << " of " << held << " records at the person's range";
    // Lists are empty until four reports in a row held the person.
    ASSERT_GE(calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(calls[i].objects.empty());
    for (const ObjectListenerFake::Call& c : calls) EXPECT_EQ(c.user, 5u);

    // Emptied through the export, the list stays empty on the next replay.
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMTT_ObjectDetectListener();
    Replay(2 * kFrames);
    EXPECT_EQ(listener.Calls().size(), calls.size());
}

}  // namespace
