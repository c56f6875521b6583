// What Start sets up for a frame geometry: every default profile starts, a geometry the chips'
// registers allow starts while the filters' memory stays under the bound, and one beyond it is
// refused before anything is built, naming the field or the filter and the figure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarStartMemory_internal.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarProfileCases.h"

using namespace zolt_test;

namespace {

int LinesWith(const TraceRecorder& traces, const std::string& text) {
    return static_cast<int>(traces.Messages(text).size());
}

// A replay of an empty data path: the file device lists no file, so nothing but Start's own
// set-up runs.
class RadarStartMemory : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ZOLT_Interface_RadarCtrl_Stop();
        EnableFilters(false);
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
    }
    static void EnableFilters(bool on) {
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(on ? 1 : 0);
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(on ? 1 : 0);
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(on ? 1 : 0);
    }
    static void ReplayEmptyPath() {
        gRadarParameter.fileReplayMode = 1;
        gRadarParameter.dataSaveInfo.dataPath[0] = '\0';
    }
    static tagRADAR_CHIPCONFIG_INFO& Chip() { return gRadarParameter.chipConfigInfo; }
    static std::string Selected() {
        return RadarControl_DataFilterRow(CRadarControl::SelectDataFilterRow()).filterName;
    }
};

// Each profile as the host applies it, with the data filter alone and with every process
// filter on: Start completes and wires the profile's data filter in.
TEST_F(RadarStartMemory, EveryDefaultProfileStartsOnAReplay) {
    for (const RadarProfileVariant& variant : EveryProfileVariant()) {
        for (const bool processFilters : {false, true}) {
            SCOPED_TRACE(variant.name + (processFilters ? ", process filters on" : ""));
            Reset();
            variant.apply(&gRadarParameter);
            ReplayEmptyPath();
            EnableFilters(processFilters);
            EXPECT_LE(RadarControl_Get()->GetStartBytes(nullptr), RADAR_START_MAX_BYTES);
            TraceRecorder traces;
            ZOLT_Interface_RadarCtrl_Start();
            EXPECT_EQ(LinesWith(traces, "refused"), 0);
            EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Radar Control Start Complete"), 1);
            EXPECT_EQ(LinesWith(traces, "Add Output <" + Selected() + ">"), 1);
            ZOLT_Interface_RadarCtrl_Stop();
        }
    }
}

// The largest frames the chips' registers allow, the data filter alone. Start sets up what the
// bound counts: the heap grows by the counted bytes, give or take what no frame size drives, and
// Stop gives them back. A smaller geometry after a larger one (Vorn V after Trevis) takes only
// its own planes, not planes of the larger size.
TEST_F(RadarStartMemory, RegisterLimitGeometriesStartAndSetUpWhatIsCounted) {
    const struct {
        const char* name;
        int chipType;
        int chipCount;
        int dataType;
        int chirps;
        int samples;
        const char* filter;
    } cases[] = {
        {"Sarvo", 4, 1, 5, 4095, 2047, "RadarDataFilter_Sarvo"},
        {"DEVKX", 0, 4, 0, 1024, 1024, "RadarDataFilter_Raw"},
        {"Trevis", 7, 1, 0, 256, 4096, "RadarDataFilter_Raw"},
        {"Vorn V", 6, 4, 0, 64, 1024, "RadarDataFilter_Raw"},
        {"Vorn V chirps", 6, 2, 1, 64, 1024, "RadarDataFilter_VornV_1DFFT"},
        {"Quillet 1-D FFT", 2, 4, 1, 1024, 1024, "RadarDataFilter_Quillet_1DFFT"},
    };
    // Besides what the filters count, Start takes the threads' records and the lists' first
    // blocks: a few kilobytes each, well below this.
    constexpr int64_t kBesideThePlanes = int64_t(2) << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ReplayEmptyPath();
        Chip().chipType = c.chipType;
        Chip().chipCount = c.chipCount;
        Chip().dataType = c.dataType;
        Chip().dspOutputType = 0;
        Chip().sourceType = 0;
        Chip().chirpsPerFrame = c.chirps;
        Chip().samplesPerChirp = c.samples;
        Chip().rawSampleSize = c.samples;
        ASSERT_EQ(Selected(), c.filter);
        const int64_t counted = static_cast<int64_t>(RadarControl_Get()->GetStartBytes(nullptr));
        EXPECT_LE(counted, static_cast<int64_t>(RADAR_START_MAX_BYTES));
        const int64_t before = HeapInUseBytes();
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        const int64_t grown = HeapInUseBytes() - before;
        EXPECT_EQ(LinesWith(traces, "refused"), 0);
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Radar Control Start Complete"), 1);
        EXPECT_NE(RadarControl_Get()->GetDataFilter(CRadarControl::SelectDataFilterRow())->GetState(), 0);
        EXPECT_NEAR(static_cast<double>(grown), static_cast<double>(counted), static_cast<double>(kBesideThePlanes));
        ZOLT_Interface_RadarCtrl_Stop();
        EXPECT_LT(HeapInUseBytes() - before, kBesideThePlanes);
    }
}

// The process filters count their matrices and the work buffers their thread takes when it
// starts: the heap grows by what is counted once that thread has set up.
TEST_F(RadarStartMemory, ProcessFiltersSetUpWhatIsCounted) {
    const struct {
        const char* name;
        int objectDetect;
        int detectType;  // 0: MOD, 2: MPT, 3: MTT
        int chips;       // MPT takes 8 virtual channels
        int abd;
    } cases[] = {
        {"object detector", 1, 0, 1, 0},
        {"point cloud (MPT)", 1, 2, 4, 0},
        {"tracker (MTT)", 1, 3, 1, 0},
        {"presence (ABD)", 0, 0, 1, 1},
    };
    // The transform plans and the threads' records: a few hundred kilobytes at these sizes.
    constexpr int64_t kBesideTheMatrices = int64_t(2) << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ReplayEmptyPath();
        Chip().dataType = 1;
        Chip().dspOutputType = 0;
        Chip().sourceType = 0;
        Chip().chirpsPerFrame = 256;
        Chip().samplesPerChirp = 512;
        Chip()._2DFFTCalcSize = 256;
        Chip()._1DFFTCalcSize = 512;
        Chip()._1DFFTOutputCols = 512;
        Chip().chipCount = c.chips;
        gRadarParameter.objectDetectInfo.objectDetectType = c.detectType;
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(c.objectDetect);
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(c.abd);
        const int64_t counted = static_cast<int64_t>(RadarControl_Get()->GetStartBytes(nullptr));
        const int64_t before = HeapInUseBytes();
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Radar Control Start Complete"), 1);
        EXPECT_EQ(LinesWith(traces, "invalid configuration"), 0);
        // The work buffers come when the process thread starts: wait for them, then compare.
        EXPECT_TRUE(WaitUntil([&] { return HeapInUseBytes() - before >= counted - kBesideTheMatrices; }, 60000));
        EXPECT_NEAR(static_cast<double>(HeapInUseBytes() - before), static_cast<double>(counted),
                    static_cast<double>(kBesideTheMatrices));
        ZOLT_Interface_RadarCtrl_Stop();
    }
}

// Beyond a field's bound, or beyond the bytes Start may set up, Start refuses at once with the
// field or the filter and its figure, and builds nothing. Result decoders take no frame
// geometry: their Start goes on.
TEST_F(RadarStartMemory, StartRefusesAGeometryBeyondItsBoundsNamingTheFigure) {
    const struct {
        const char* name;
        int driver;
        int chipType;
        int dataType;
        int chirps;
        int samples;
        int outputCols;  // 1DFFTOutputCols, for the detector's maps
        bool detector;
        const char* refusal;  // the line's start; nullptr: starts
        const char* figure;   // also in the line
    } cases[] = {
        {"chirps", 0, 0, 1, 200000, 64, 32, false, "chirpsPerFrame(200000) above 4096", ""},
        {"chirps first", 1, 0, 1, 4097, 5000, 32, false, "chirpsPerFrame(4097) above 4096", ""},
        {"samples", 0, 0, 1, 32, 4097, 32, false, "samplesPerChirp(4097) above 4096", ""},
        // 2 x 8 planes of 4096 x 4096 values: 512 MiB, and the tables beside them.
        {"Sarvo planes", 0, 4, 5, 4096, 4096, 32, false,
         "chirpsPerFrame(4096) x samplesPerChirp(4096): the filters would set up 5369",
         " bytes (RadarDataFilter_Sarvo: 5369"},
        // The detector's XY map alone: 4096 x 8192 complex values, 512 MiB.
        {"detector maps", 0, 0, 1, 32, 64, 4096, true, "chirpsPerFrame(32) x samplesPerChirp(64): the filters",
         "(RadarProcessFilter_MOD: "},
        {"result decoder", 10, 0, 1, 200000, 64, 32, true, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ReplayEmptyPath();
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(c.detector ? 1 : 0);
        Chip().driverType = c.driver;
        Chip().chipType = c.chipType;
        Chip().dataType = c.dataType;
        Chip().dspOutputType = 0;
        Chip().sourceType = 0;
        Chip().chirpsPerFrame = c.chirps;
        Chip().samplesPerChirp = c.samples;
        Chip()._1DFFTOutputCols = c.outputCols;
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        if (c.refusal != nullptr) {
            EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 0);
            const std::vector<std::string> lines = traces.Messages("Radar Control Start refused: ");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].find(std::string("Radar Control Start refused: ") + c.refusal), 0u) << lines[0];
            EXPECT_NE(lines[0].find(c.figure), std::string::npos) << lines[0];
            if (c.figure[0] != '\0') EXPECT_NE(lines[0].find(", above 536870912"), std::string::npos) << lines[0];
            EXPECT_EQ(LinesWith(traces, "Add Output"), 0);
        } else {
            EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Radar Control Start Complete"), 1);
            EXPECT_EQ(LinesWith(traces, "refused"), 0);
        }
        ZOLT_Interface_RadarCtrl_Stop();
    }
}

}  // namespace
