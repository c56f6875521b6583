// The host vital-sign filter in the control object: the [VITALSIGN] version decides which filter
// the tree and the exported listener functions reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0A.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0B.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"
#include "tests/support/ResultListenerFakes.h"
#include "tests/support/VS0ATestScene.h"
#include "tests/support/VS0BTestScene.h"

using namespace zolt_test;

namespace {

class RadarControlVitalSign : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        for (int version : {1, 0}) {
            gRadarParameter.vitalSignInfo.version = version;
            ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener();
        }
        Reset();
        gRadarParameter.fileReplayMode = 0;
    }
    static void Reset() {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(0);
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        gRadarParameter.chipConfigInfo.sourceType = 0;
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
    }
    // Every stop clears the replay period, and a start without one replays at the recorded
    // frame time (tens of seconds for these recordings).
    static void StartFastReplay() {
        ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
        ZOLT_Interface_RadarCtrl_Start();
    }
    static CRadarProcessFilter_AlgorithmVS0A* HostFilter() {
        return static_cast<CRadarProcessFilter_AlgorithmVS0A*>(
            RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_VS0A));
    }
    static CRadarProcessFilter_AlgorithmVS0B* TwoReceiverFilter() {
        return static_cast<CRadarProcessFilter_AlgorithmVS0B*>(
            RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_VS0B));
    }
};

// A replay folder of frames of 50 chirps by 64 bins at 1001 chirps a second (one frame is one
// 50 ms chunk) whose samples come from the scene, on a 60 GHz record that more completes; the
// record is loaded for replay from it. Returns the folder.
std::string LoadVitalSignRecording(int frames, const RadarSampleHook& scene,
                                   const std::function<void(tagRADARPARAMETER*)>& more) {
    char folderTemplate[] = "/tmp/zolt_vs_XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) return "";
    const std::string folder = folderTemplate;
    RadarStreamSettings settings;
    settings.chirps = 50;
    settings.bins = 64;
    settings.dataType = 1;
    settings.sample = [&](int frame, int tx, int rx, int slot, int bin) {
        if (frame < 1 || frame > frames) return RadarSampleIQ{0, 0};
        return scene(frame, tx, rx, slot, bin);
    };
    RadarStreamGenerator generator(settings);
    const std::string config = RadarStream_ConfigText([&](tagRADARPARAMETER* record) {
        generator.ApplyTo(record);
        record->chipConfigInfo.driverType = 0;
        record->chipConfigInfo._1DFFTCalcSize = 64;
        record->chipConfigInfo._1DFFTOutputCols = 64;
        record->chipConfigInfo.waveType = 1;
        record->chipConfigInfo.idleFreq = 59.5e9;
        record->chipConfigInfo.topFreq = 60.5e9;
        record->calibrationInfo.antennaSpace = 6.25;
        more(record);
    });
    RadarStream_WriteFolder(folder, generator.Bytes(frames), config, 1);
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile((folder + "/FILE_Radar_Config.ini").c_str()), 1);
    EXPECT_EQ(gRadarParameter.chipConfigInfo.chirpsPerSecond / 20, 50);
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  folder.c_str());
    return folder;
}

bool CloseTo(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// Two runs' listener calls are the same, value for value.
void ExpectSameCalls(const std::vector<VitalSignListenerFake::Call>& a,
                     const std::vector<VitalSignListenerFake::Call>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].kind, b[k].kind) << k;
        ASSERT_TRUE(CloseTo(a[k].a, b[k].a) && CloseTo(a[k].b, b[k].b) && CloseTo(a[k].c, b[k].c)) << k;
        ASSERT_EQ(a[k].progress, b[k].progress) << k;
        ASSERT_EQ(a[k].first.size(), b[k].first.size()) << k;
        for (size_t w = 0; w < a[k].first.size(); ++w) {
            ASSERT_TRUE(CloseTo(a[k].first[w], b[k].first[w])) << k;
            ASSERT_TRUE(CloseTo(a[k].second[w], b[k].second[w])) << k;
        }
    }
}

}  // namespace

TEST_F(RadarControlVitalSign, ListenerExportsReachTheFilterOfTheVersion) {
    VitalSignListenerFake first, second;
    ASSERT_NE(HostFilter(), nullptr);
    ASSERT_NE(TwoReceiverFilter(), nullptr);
    struct Case {
        int version;
        bool twoReceivers;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        SCOPED_TRACE(c.version);
        gRadarParameter.vitalSignInfo.version = c.version;
        auto count = [&] {
            return c.twoReceivers ? TwoReceiverFilter()->GetVitalSignListenerCount()
                                  : HostFilter()->GetVitalSignListenerCount();
        };
        auto other = [&] {
            return c.twoReceivers ? HostFilter()->GetVitalSignListenerCount()
                                  : TwoReceiverFilter()->GetVitalSignListenerCount();
        };
        TraceRecorder traces;
        ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&first, 1);
        ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&second, 2);
        ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&first, 3);
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(other(), 0);
        ZOLT_Interface_RadarProcessFilter_Del_AlgorithmVS_VitalSignListener(&first);
        EXPECT_EQ(count(), 1);
        ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener();
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(traces.Messages("not available").empty());
    }
    // A listener stays with the filter it was registered on when the version changes.
    gRadarParameter.vitalSignInfo.version = 1;
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&first, 1);
    gRadarParameter.vitalSignInfo.version = 0;
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener();
    EXPECT_EQ(TwoReceiverFilter()->GetVitalSignListenerCount(), 1);
    gRadarParameter.vitalSignInfo.version = 1;
    ZOLT_Interface_RadarProcessFilter_Del_AlgorithmVS_VitalSignListener(&first);
    EXPECT_EQ(TwoReceiverFilter()->GetVitalSignListenerCount(), 0);
}

// A generated 1-D FFT recording of a breathing person replayed through the exports with the
// vital-sign flag set: the listener gets what the filter gives for the same planes pushed
// directly; a restart begins again from rates 0 and the start estimates.
TEST_F(RadarControlVitalSign, ReplayedRecordingGivesTheUnitRunsReports) {
    constexpr int kFrames = 700;
    VS0ASetup setup;
    setup.chirpsPerSecond = 1001;
    std::vector<VS0AChunk> chunks;
    for (int n = 0; n < kFrames; ++n) chunks.push_back(PersonChunk(setup, VS0APerson{}, n));
    const std::string folder = LoadVitalSignRecording(
        kFrames,
        [&](int frame, int, int rx, int slot, int bin) {
            if (rx != 0) return RadarSampleIQ{0, 0};
            const VS0AChunk& c = chunks[static_cast<size_t>(frame - 1)];
            const size_t at = static_cast<size_t>(slot) * 64 + static_cast<size_t>(bin);
            return RadarSampleIQ{c.i[at], c.q[at]};
        },
        [](tagRADARPARAMETER* record) {
            record->objectDetectInfo.rangeGateMin = 5;
            record->objectDetectInfo.rangeGateMax = 15;
            record->bgRemoveInfo.BGClusterAlpha = 0.95;
            record->bgRemoveInfo.BGClusterBeta = 0.9;
            record->vitalSignInfo.version = 2;
        });
    ASSERT_FALSE(folder.empty());

    VitalSignListenerFake replayed;
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(1);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&replayed, 5);
    StartFastReplay();
    EXPECT_TRUE(WaitUntil([&] { return replayed.CallsOf('R').size() >= static_cast<size_t>(kFrames); }, 60000));
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_GT(HostFilter()->GetBreathRate(), 0.0);

    // The same planes straight into a filter of the loaded configuration.
    VS0ARig rig;
    for (int n = 0; n < kFrames; ++n) rig.Push(static_cast<uint64_t>(n + 1), chunks[static_cast<size_t>(n)]);
    ASSERT_TRUE(rig.WaitProcessed(kFrames));
    rig.Stop();
    const auto ours = replayed.Calls();
    ExpectSameCalls(ours, rig.listener.Calls());
    for (const auto& call : ours) ASSERT_EQ(call.user, 5u);

    // Stop then Start: rates from 0 again and the estimates from their start values, so the
    // second replay reports the first one's rates.
    const auto first = replayed.CallsOf('R');
    replayed.Clear();
    StartFastReplay();
    EXPECT_TRUE(WaitUntil([&] { return replayed.CallsOf('R').size() >= static_cast<size_t>(kFrames); }, 60000));
    ZOLT_Interface_RadarCtrl_Stop();
    const auto again = replayed.CallsOf('R');
    ASSERT_EQ(again.size(), first.size());
    for (size_t k = 0; k < again.size(); ++k) {
        ASSERT_TRUE(CloseTo(again[k].b, first[k].b) && CloseTo(again[k].c, first[k].c)) << k;
        ASSERT_EQ(again[k].progress, first[k].progress) << k;
    }
    EXPECT_EQ(again.front().b, 0.0);
    std::filesystem::remove_all(folder);
}

// The two-receiver filter end to end: a generated 1-D FFT recording of a person seen by both
// receivers replayed through the exports with version 1 gives the listener what the filter gives
// for the same planes pushed directly; registered under version 1 the listener hears nothing of
// a run started under version 0; after Stop and Start the first chunk has no previous chunk, so
// the second run repeats the first one's reports.
TEST_F(RadarControlVitalSign, TwoReceiverRecordingGivesTheUnitRunsReports) {
    constexpr int kFrames = 420;
    VS0BSetup setup;
    setup.chirpsPerSecond = 1001;
    std::vector<VS0BChunk> chunks;
    for (int n = 0; n < kFrames; ++n) chunks.push_back(PersonChunk(setup, VS0BPerson{}, n));
    const std::string folder = LoadVitalSignRecording(
        kFrames,
        [&](int frame, int, int rx, int slot, int bin) {
            if (rx > 1) return RadarSampleIQ{0, 0};
            const VS0BChunk& c = chunks[static_cast<size_t>(frame - 1)];
            const size_t at = static_cast<size_t>(slot) * 64 + static_cast<size_t>(bin);
            return RadarSampleIQ{c.planes[2 * rx][at], c.planes[2 * rx + 1][at]};
        },
        [](tagRADARPARAMETER* record) {
            record->objectDetectInfo.rangeGateCount = 64;
            record->objectDetectInfo.rangeGateMin = 5;
            record->objectDetectInfo.rangeGateMax = 63;
            record->bgRemoveInfo.BGRemoveEnable = 1;
            record->bgRemoveInfo.BGUpdateEnable = 1;
            record->bgRemoveInfo.BGStaticTimeMS = 2000;
            record->bgRemoveInfo.BGMixCoef = 0.01;
            record->vitalSignInfo.version = 1;
        });
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(gRadarParameter.vitalSignInfo.version, 1);

    VitalSignListenerFake replayed;
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(1);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&replayed, 5);

    // Version 0 at Start builds the other filter: the listener stays silent.
    gRadarParameter.vitalSignInfo.version = 0;
    StartFastReplay();
    EXPECT_TRUE(WaitUntil([&] { return HostFilter()->GetProcessedCount() >= kFrames; }, 60000));
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_TRUE(replayed.Calls().empty());
    EXPECT_EQ(TwoReceiverFilter()->GetProcessedCount(), 0);

    gRadarParameter.vitalSignInfo.version = 1;
    TraceRecorder traces;
    StartFastReplay();
    EXPECT_TRUE(WaitUntil([&] { return replayed.CallsOf('P').size() >= static_cast<size_t>(kFrames); }, 60000));
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_TRUE(traces.Messages("not available").empty());
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "mDetectSeconds="), kFrames / 20);

    // The same planes straight into a filter of the loaded configuration.
    VS0BRig rig;
    for (int n = 0; n < kFrames; ++n) rig.Push(static_cast<uint64_t>(n + 1), chunks[static_cast<size_t>(n)]);
    ASSERT_TRUE(rig.WaitProcessed(kFrames));
    rig.Stop();
    const auto ours = replayed.Calls();
    ExpectSameCalls(ours, rig.listener.Calls());
    for (const auto& call : ours) ASSERT_EQ(call.user, 5u);
    const auto rates = replayed.CallsOf('R');
    ASSERT_EQ(rates.size(), static_cast<size_t>(kFrames / 20));
    EXPECT_EQ(rates.front().b, 15.0);
    EXPECT_EQ(rates.front().progress, 6);
    EXPECT_NEAR(rates.back().b, 24.0, 1.0);

    replayed.Clear();
    StartFastReplay();
    EXPECT_TRUE(WaitUntil([&] { return replayed.CallsOf('P').size() >= static_cast<size_t>(kFrames); }, 60000));
    ZOLT_Interface_RadarCtrl_Stop();
    ExpectSameCalls(replayed.Calls(), ours);
    std::filesystem::remove_all(folder);
}
