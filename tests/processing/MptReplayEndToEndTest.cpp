// End to end through the exports: a generated raw recording of two chips transmitting in turn
// (Tx 2 x Rx 4) with one moving target is replayed by the control object with object detection
// type 2; the MPT filter's point and object lists reach the listeners registered by the MPT
// families and equal the python peer's for the decoded planes, again after a stop and a start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarProcessListenerExports.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "tests/processing/MptFilterFixture.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Drives the process-wide control object through its exported functions, so these tests share one
// MPT filter and the global gRadarParameter instead of building their own. One test only registers
// and removes listeners and bounds; the other writes a recording into a temporary folder, sets up
// the record, registers listeners, calls Replay and then compares what the listeners collected
// with the peer. Since the state outlives a test, TearDown stops the control and clears listeners,
// bound and record.
class MptReplay : public MptFilterFixture {
protected:
    void SetUp() override {
        MptFilterFixture::SetUp();
        char folderTemplate[] = "/tmp/zolt_mpt_replay_XXXXXX";
        // mkdtemp writes the unique name over the X's in place, so the template has to be a
        // writable array and is copied to mFolder only afterwards.
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        mFolder = folderTemplate;
    }
    void TearDown() override {
        // The stop comes first, before the listeners, the record and the folder go away. It also
        // ends a run that Replay gave up waiting for, since the failed ASSERT there returns ahead
        // of Replay's own stop.
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
        ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_ObjectDetectListener();
        ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_DataProcessListener();
        ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_PointCloudListener();
        ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(nullptr, 0);
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        std::filesystem::remove_all(mFolder);
        MptFilterFixture::TearDown();
    }

    // The cast is unchecked: it relies on the RADAR_CONTROL_PROCESS_MPT entry being of this class.
    static CRadarProcessFilter_AlgorithmMPT* Filter() {
        return static_cast<CRadarProcessFilter_AlgorithmMPT*>(
            RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MPT));
    }

    // Replays the whole recording once and waits until the filter has processed every frame.
    void Replay(int frames) {
        // The count starts from 0 at every start.
        ZOLT_Interface_RadarCtrl_Start();
        // Because of the restart from 0, frames of an earlier run can't satisfy the wait. A
        // failure returns from Replay only; the calling test carries on with its next line.
        ASSERT_TRUE(WaitUntil([&] { return Filter()->GetProcessedCount() >= frames; }, 120000));
        ZOLT_Interface_RadarCtrl_Stop();
    }

    std::string mFolder;
};

TEST_F(MptReplay, ExportsReachTheFilterWithoutPlaceholderLines) {
    MptListener l;
    // Has to exist before the first export is called, or the check at the end would miss that
    // call's messages.
    TraceRecorder traces;
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_ObjectDetectListener(&l, 5);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_DataProcessListener(&l, 6);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_PointCloudListener(&l, 7);
    // One listener object sits in three families, and each family counts it separately.
    EXPECT_EQ(1, Filter()->GetObjectDetectListenerCount());
    EXPECT_EQ(1, Filter()->GetDataProcessListenerCount());
    EXPECT_EQ(1, Filter()->GetPointCloudListenerCount());
    const POINT bound[] = {{0, -5}, {10, -5}, {10, 5}};
    ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(bound, 3);
    EXPECT_EQ(3, Filter()->GetDetectBoundPointCount());
    // Two points enclose no area: the count is kept as passed (2), but no points are stored, so
    // the earlier triangle is gone too.
    ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(bound, 2);
    EXPECT_EQ(2, Filter()->GetDetectBoundCount());
    EXPECT_EQ(0, Filter()->GetDetectBoundPointCount());
    ZOLT_Interface_RadarProcessFilter_Del_AlgorithmMPT_PointCloudListener(&l);
    EXPECT_EQ(0, Filter()->GetPointCloudListenerCount());
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_ObjectDetectListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_DataProcessListener();
    EXPECT_EQ(0, Filter()->GetObjectDetectListenerCount());
    EXPECT_EQ(0, Filter()->GetDataProcessListenerCount());
    EXPECT_TRUE(traces.Messages("not available").empty());
}

TEST_F(MptReplay, RawRecordingThroughTheExportsMatchesThePeerTwice) {
    // Gates 3 to 60, detection every 2nd frame, 12 frames, one moving target and no calibration of
    // the expected lists by hand: the peer computes them.
    const MptScene scene{"replay", 0, 1, 2, 0, 3, 60, 12, {MptTarget{18.0, 0.2, 0.09, -0.4, 3000.0}}, {}};
    constexpr int kRx = 4;
    const MptSampleFunc targets = MptRawTargets(scene.targets, 256);
    RadarStreamSettings settings;
    settings.chipType = 2;
    settings.chipCount = 2;
    settings.txUseTDM = 1;
    settings.dataType = 0;
    settings.chirps = 32;
    settings.bins = 256;
    // Numbers the virtual receivers transmitter by transmitter: tx 1, rx 2 becomes 1 * 4 + 2 = 6,
    // out of 0 to 7. The lambda holds targets by reference, so targets must outlive the generator.
    settings.sample = [&](int frame, int tx, int rx, int slot, int bin) {
        const auto iq = targets(frame, tx * kRx + rx, slot, bin);
        return RadarSampleIQ{iq.first, iq.second};
    };
    RadarStreamGenerator generator(settings);
    generator.WriteFolder(mFolder, scene.frames, 2);

    ASSERT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile((mFolder + "/FILE_Radar_Config.ini").c_str()), 1);
    // Follows the load so that the scene's values are the ones in force; the single fields set
    // below come after Configure for the same reason.
    Defaults();
    Configure(scene);
    gRadarParameter.chipConfigInfo.dspOutputType = 1;
    gRadarParameter.bgRemoveInfo.BGChirpAccAvgEnable = 0;
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  mFolder.c_str());
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
    // The filter is shared, so a bound left from elsewhere would drop out here rather than affect
    // the lists.
    ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(nullptr, 0);
    MptListener first;
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_DataProcessListener(&first, 1);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_ObjectDetectListener(&first, 2);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_PointCloudListener(&first, 3);
    Replay(scene.frames);

    CRadarProcessFilter_AlgorithmMPT* filter = Filter();
    ASSERT_EQ(2, filter->GetTxCount());
    ASSERT_EQ(kRx, filter->GetRxCount());
    // The peer reads the settings first and then the planes in frame order. The input is kept in a
    // member because the second run is compared with the same bytes.
    mPeerInput = PeerSettings(*filter);
    for (const RadarExpectedFrame& frame : generator.ExpectedFrames(scene.frames)) AppendPlanes(mPeerInput, frame.planes);
    ASSERT_EQ(static_cast<size_t>(scene.frames), first.points.size());
    // Points arrive for each of the 12 frames, objects only for every 2nd one: 12 / 2 = 6 reports.
    ASSERT_EQ(static_cast<size_t>(scene.frames / 2), first.objects.size());
    ExpectPeerAgrees(first, mPeerInput);
    // Empty lists on both sides would agree as well, so at least one report must hold an object.
    bool tracked = false;
    for (const MptObjectReport& r : first.objects) tracked = tracked || !r.objects.empty();
    EXPECT_TRUE(tracked) << "the target became a track";

    // A second run after the stop gives the same lists again (the tracker starts afresh).
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_ObjectDetectListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_DataProcessListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMPT_PointCloudListener();
    // A fresh listener starts with empty lists, so nothing from the first run can make the
    // comparison pass.
    MptListener second;
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_ObjectDetectListener(&second, 2);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_PointCloudListener(&second, 3);
    Replay(scene.frames);
    ExpectPeerAgrees(second, mPeerInput);
    // The second listener was not added to the data process family, so it must receive nothing
    // from it.
    EXPECT_TRUE(second.energies.empty());
    // Still 12 and not 24: the first listener got nothing more once it was removed.
    EXPECT_EQ(first.raws.size(), static_cast<size_t>(scene.frames));
}

}  // namespace
