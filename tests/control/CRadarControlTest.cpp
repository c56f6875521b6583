/*
 * Drives the one shared radar control object through its exported functions and checks which
 * filters it picks, wires and runs, and how it answers control calls made at awkward moments. A
 * test writes its choice into gRadarParameter, the enable flags and the listener lists, calls
 * Start, and then judges the outcome by the traced lines and the filters' states. That order
 * matters, because the tree is built at Start and later changes wait for the next one. The record
 * and the control object outlive a single test, so the fixture resets both before and after it.
 * Two tests attach a fake device and call back into the control from pipeline threads; the others
 * run without a device.
 */
#include "dataprocess/control/CRadarControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/control/RadarModFilterExports.h"
#include "dataprocess/processing/CObjectDetect_internal.h"
#include "dataprocess/processing/CRadarProcessFilter_MOD.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeRadarDevice.h"
#include "tests/support/HangWatchdog.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Counts matching lines without regard to their trace level. The absence checks need this: a count
// at one level would miss the same text traced at another.
int AnyLevel(const TraceRecorder& traces, const std::string& text) {
    return static_cast<int>(traces.Messages(text).size());
}

// The callback stays empty because the channel output test looks at whether a listener is
// registered when Start runs, not at what it receives.
class ChannelListenerFake : public IRadarChannelDataListener {
public:
    void OnRadarChannelDataInfo(uint64_t, int, int, const void*, int, uint64_t) override {}
};

// Brings the library's control object back to a stopped, empty state around every test.
class RadarControlTest : public ::testing::Test {
protected:
    // Runs before the test as well as after it, so a test does not depend on what ran earlier in
    // the same process.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Also called inside the table-driven loops, since SetUp runs once per test and not once per
    // case.
    static void Reset() {
        // Stop comes first so that the listeners, flags, record and device below change with no
        // pipeline running.
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(0);
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(0);
        // Has to precede the two assignments below, which adjust single fields of the freshly
        // initialised record.
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        // Source type 0 names no device: the source keeps the one set here (none).
        gRadarParameter.chipConfigInfo.sourceType = 0;
        // Raw data on a Quillet chip then selects the raw filter (a DSP output would not).
        gRadarParameter.chipConfigInfo.dspOutputType = 0;
        // Drops a pointer to a fake device that lives on a test's stack. Start still succeeds
        // without a device: the wiring tests rely on IsStarted giving 1 in this state.
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
    }
    // Returns a reference into the global record, so an assignment through it is what the next
    // selection or Start reads.
    static tagRADAR_CHIPCONFIG_INFO& Chip() { return gRadarParameter.chipConfigInfo; }
    // Asks for the row that the current record selects and looks up its name. Nothing is started,
    // which makes it cheap enough for hundreds of combinations.
    static std::string Selected() {
        return RadarControl_DataFilterRow(CRadarControl::SelectDataFilterRow()).filterName;
    }
};

// The selection rules as the table states them: first matching row wins.
std::string ExpectedFilter(unsigned driver, int data, int chip, int dsp, int bist, int version) {
    // Chip 7 is left out on purpose of the rules that use this: with data 0, dsp 0 and bist 1,
    // chips 5 and 6 give the Bist filter but chip 7 gives Raw.
    const bool vorn = chip == 5 || chip == 6;
    // The parameter is unsigned, so a driver of -1 arrives as a huge value, skips this branch and
    // ends at the last return.
    if (driver <= 1) {
        if (data == 0) {
            // Stands before the dsp and bist rules because chip 4 ignores both: data 0, chip 4,
            // dsp 1, bist 1 still gives Sarvo.
            if (chip == 4) return "RadarDataFilter_Sarvo";
            if (dsp != 0 && chip >= 0 && chip <= 3) return "RadarDataFilter_Quillet_1DFFT";
            if (dsp != 0 && chip == 6) return "RadarDataFilter_VornV_1DFFT";
            if (dsp != 0 && (chip == 5 || chip == 7)) return "RadarDataFilter_Raw";
            // Bist data counts only while dsp is 0. With chip 6, dsp 1 and bist 1 the VornV_1DFFT
            // rule above has already matched.
            if (dsp == 0 && vorn && bist != 0) return "RadarDataFilter_Bist";
            return "RadarDataFilter_Raw";
        }
        // From here on dsp and bist no longer take part; data type and chip decide.
        if (data == 1) return chip == 6 ? "RadarDataFilter_VornV_1DFFT" : "RadarDataFilter_Quillet_1DFFT";
        if (data == 2) return "RadarDataFilter_Quillet_1DFFT";
        if (data == 3) return chip == 6 ? "RadarDataFilter_VornV_2DFFT" : "RadarDataFilter_Quillet_2DFFT";
        if (data == 4) return "RadarDataFilter_Quillet_2DFFTPeak";
        // Data types 5 to 7 have a decoder of their own on chips 4, 5 and 6. On another chip, such
        // as 7 with data 5, control falls out of this block to the 1DFFT fallback.
        if (data >= 5 && data <= 7) {
            if (vorn) return "RadarDataFilter_Vorn";
            if (chip == 4) return "RadarDataFilter_Sarvo";
        }
        // Also catches data types outside 0 to 7, such as the -1 and 8 that the test tries.
        return "RadarDataFilter_Quillet_1DFFT";
    }
    if (driver == 10) return "RadarDataFilter_ResultMTT";
    // The one driver for which the version matters. Versions other than 1 and 2, including -1, 0,
    // 3 and 4, share VS0A.
    if (driver == 11) {
        if (version == 1) return "RadarDataFilter_ResultVS0B";
        if (version == 2) return "RadarDataFilter_ResultVS10";
        return "RadarDataFilter_ResultVS0A";
    }
    if (driver == 12) return "RadarDataFilter_ResultABD";
    // The leading "m" is part of the filter's name and appears in its trace lines too, so the
    // comparison needs it.
    if (driver == 13) return "mRadarDataFilter_ResultGR";
    // Unknown drivers still get a name here, although Start wires no decoder for driver 100.
    // Selecting a row and wiring its filter are separate steps.
    return "RadarDataFilter_Quillet_1DFFT";
}

// Compares the table with the independently written rules above for whole ranges of inputs, so a
// row that is moved or shadowed by an earlier one shows up as a wrong name.
TEST_F(RadarControlTest, EveryRowOfTheSelectionTableNamesItsFilter) {
    // 2 drivers, 10 data types, 8 chips and both values of dsp and bist make 640 combinations.
    // Data types -1 and 8 lie just outside the known range.
    for (int driver : {0, 1})
        for (int data = -1; data <= 8; ++data)
            for (int chip = 0; chip <= 7; ++chip)
                for (int dsp : {0, 1})
                    for (int bist : {0, 1}) {
                        Chip().driverType = driver;
                        Chip().dataType = data;
                        Chip().chipType = chip;
                        Chip().dspOutputType = dsp;
                        Chip().bistData = bist;
                        EXPECT_EQ(Selected(), ExpectedFilter(driver, data, chip, dsp, bist, 0))
                            << driver << " " << data << " " << chip << " " << dsp << " " << bist;
                    }
    // The result drivers, then two unknown ones: 100, and -1, which the cast below turns into the
    // largest unsigned value.
    for (int driver : {10, 11, 12, 13, 100, -1})
        for (int version = -1; version <= 4; ++version) {
            Chip().driverType = driver;
            gRadarParameter.vitalSignInfo.version = version;
            // Zeros are passed for data, chip, dsp and bist although the record still holds 8, 7,
            // 1 and 1 from the loops above. This is sound because drivers above 1 are decided by
            // driver and version alone.
            EXPECT_EQ(Selected(), ExpectedFilter(static_cast<unsigned>(driver), 0, 0, 0, 0, version))
                << driver << " " << version;
        }
}

// Goes one step beyond the selection test: the named filter must really be attached under the
// source or started, as seen in the trace.
TEST_F(RadarControlTest, StartWiresTheSelectedFilterOrReportsItMissing) {
    struct Case {
        int driver;
        int data;
        int chip;
        int version;
        const char* line;  // what the Start must trace
    };
    // Some cases look for the line that attaches the filter and others for the line that starts
    // it, so both steps are covered across the table.
    const Case cases[] = {
        {0, 1, 0, 0, "RadarSourceFilter: Add Output <RadarDataFilter_Quillet_1DFFT>!"},
        {1, 2, 3, 0, "Filter<RadarDataFilter_Quillet_1DFFT> Start +++"},
        {0, 0, 0, 0, "RadarSourceFilter: Add Output <RadarDataFilter_Raw>!"},
        {0, 1, 6, 0, "RadarSourceFilter: Add Output <RadarDataFilter_VornV_1DFFT>!"},
        {0, 3, 0, 0, "RadarSourceFilter: Add Output <RadarDataFilter_Quillet_2DFFT>!"},
        {0, 4, 0, 0, "RadarSourceFilter: Add Output <RadarDataFilter_Quillet_2DFFTPeak>!"},
        {0, 5, 5, 0, "RadarSourceFilter: Add Output <RadarDataFilter_Vorn>!"},
        {0, 5, 4, 0, "RadarSourceFilter: Add Output <RadarDataFilter_Sarvo>!"},
        {10, 1, 0, 0, "RadarSourceFilter: Add Output <RadarDataFilter_ResultMTT>!"},
        {11, 1, 0, 0, "RadarSourceFilter: Add Output <RadarDataFilter_ResultVS0A>!"},
        {11, 1, 0, 1, "Filter<RadarDataFilter_ResultVS0B> Start +++"},
        {11, 1, 0, 2, "RadarSourceFilter: Add Output <RadarDataFilter_ResultVS10>!"},
        {11, 1, 0, 3, "RadarSourceFilter: Add Output <RadarDataFilter_ResultVS0A>!"},
        {12, 1, 0, 0, "RadarSourceFilter: Add Output <RadarDataFilter_ResultABD>!"},
        {13, 1, 0, 0, "RadarSourceFilter: Add Output <mRadarDataFilter_ResultGR>!"},
    };
    for (const Case& c : cases) {
        Reset();
        Chip().driverType = c.driver;
        Chip().dataType = c.data;
        Chip().chipType = c.chip;
        gRadarParameter.vitalSignInfo.version = c.version;
        // Created after Reset, so lines traced by Reset's own Stop do not enter the counts.
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 1);
        ZOLT_Interface_RadarCtrl_Stop();
        const int level = std::string(c.line).find("not available") != std::string::npos ? DBG_LEVEL_WARNING
                                                                                           : DBG_LEVEL_INFO;
        // Exactly one match is required: zero means the filter was not wired, two that it was
        // wired or started twice.
        EXPECT_EQ(traces.Count(level, c.line), 1) << c.line;
        EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "Radar Control Start Complete")) << c.line;
    }
    // An unknown driver type wires nothing under the source.
    Reset();
    // The name table falls back to Quillet_1DFFT for this driver, yet the tree must stay without a
    // decoder and without a warning.
    Chip().driverType = 100;
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Add Output"), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "not available"), 0);
}

// Checks the decoder object itself next to the trace: it must be the current one, bear the
// expected name, run after Start and be idle after Stop.
TEST_F(RadarControlTest, EachStreamDecoderRunsForItsDriverChipAndDataFormat) {
    struct Case {
        int driver;
        int data;
        int chip;
        int dsp;
        int bist;
        const char* filter;
    };
    // Several rows differ from a neighbour in one deciding input. Bist data gives Raw on chip 7
    // but Bist on chip 5, and on chip 6 setting dsp turns Bist into VornV_1DFFT.
    const Case cases[] = {
        {0, 0, 0, 0, 0, "RadarDataFilter_Raw"},
        {1, 0, 5, 1, 0, "RadarDataFilter_Raw"},
        {0, 0, 7, 0, 1, "RadarDataFilter_Raw"},
        {0, 0, 5, 0, 1, "RadarDataFilter_Bist"},
        {1, 0, 6, 0, 1, "RadarDataFilter_Bist"},
        {0, 0, 6, 1, 1, "RadarDataFilter_VornV_1DFFT"},
        {1, 1, 6, 0, 0, "RadarDataFilter_VornV_1DFFT"},
        {0, 3, 6, 0, 0, "RadarDataFilter_VornV_2DFFT"},
        {0, 3, 2, 0, 0, "RadarDataFilter_Quillet_2DFFT"},
        {1, 3, 5, 0, 0, "RadarDataFilter_Quillet_2DFFT"},
        {0, 4, 0, 0, 0, "RadarDataFilter_Quillet_2DFFTPeak"},
        {1, 4, 6, 1, 0, "RadarDataFilter_Quillet_2DFFTPeak"},
        {0, 5, 5, 0, 0, "RadarDataFilter_Vorn"},
        {0, 6, 6, 0, 0, "RadarDataFilter_Vorn"},
        {1, 7, 5, 0, 0, "RadarDataFilter_Vorn"},
        {0, 0, 4, 1, 1, "RadarDataFilter_Sarvo"},
        {0, 6, 4, 0, 0, "RadarDataFilter_Sarvo"},
        {1, 7, 4, 0, 0, "RadarDataFilter_Sarvo"},
    };
    for (const Case& c : cases) {
        Reset();
        Chip().driverType = c.driver;
        Chip().dataType = c.data;
        Chip().chipType = c.chip;
        Chip().dspOutputType = c.dsp;
        Chip().bistData = c.bist;
        // Shown as driver/data/chip/dsp/bist, so a failure names its row: "0/0/6/1/1" is the
        // VornV_1DFFT case with both flags set.
        const std::string label = std::to_string(c.driver) + "/" + std::to_string(c.data) + "/" +
                                  std::to_string(c.chip) + "/" + std::to_string(c.dsp) + "/" + std::to_string(c.bist);
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        CRadarDataFilter* decoder = RadarControl_Get()->GetCurrentDataFilter();
        // Fatal, because the pointer is dereferenced on the next lines.
        ASSERT_NE(decoder, nullptr) << label;
        EXPECT_STREQ(decoder->GetName(), c.filter) << label;
        EXPECT_NE(decoder->GetState(), 0) << label;
        ZOLT_Interface_RadarCtrl_Stop();
        // The pointer is still usable here: Stop takes the filter out of service but does not
        // destroy it.
        EXPECT_EQ(decoder->GetState(), 0) << label;
        const std::string name = c.filter;
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "RadarSourceFilter: Add Output <" + name + ">!"), 1) << label;
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Filter<" + name + "> Start +++"), 1) << label;
        // Matches on the common prefix instead of the full name, so a second decoder attached next
        // to the expected one would raise the count to 2.
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Add Output <RadarDataFilter_"), 1) << label;
        EXPECT_EQ(AnyLevel(traces, "not available"), 0) << label;
    }
}

// The enable flags decide whether a process filter takes part, and the record decides which
// variant: objectDetectType for object detection, version for VS.
TEST_F(RadarControlTest, ProcessFiltersAreWiredByTheFlagsAndTheRecord) {
    struct Case {
        int objectDetect;
        int objectDetectType;
        int abd;
        int vs;
        int version;
        std::vector<std::string> lines;  // each traced once
        std::vector<std::string> absent;
    };
    const std::string abdAdded = "RadarDataFilter_Quillet_1DFFT: Add Output <RadarProcessFilter_AlgorithmABD>!";
    const std::string modAdded = "RadarDataFilter_Quillet_1DFFT: Add Output <RadarProcessFilter_MOD>!";
    const std::string mttAdded = "RadarDataFilter_Quillet_1DFFT: Add Output <RadarProcessFilter_AlgorithmMTT>!";
    const std::string vsAdded = "RadarDataFilter_Quillet_1DFFT: Add Output <RadarProcessFilter_AlgorithmVS0A>!";
    const std::string vs0bAdded = "RadarDataFilter_Quillet_1DFFT: Add Output <RadarProcessFilter_AlgorithmVS0B>!";
    const std::string mptAdded = "RadarDataFilter_Quillet_1DFFT: Add Output <RadarProcessFilter_AlgorithmMPT>!";
    // Types 0 and 1 give MOD, 2 gives MPT, 3 gives MTT and 4 gives none even with the flag on. For
    // VS, version 1 gives VS0B and the others tried give VS0A. The absent text "AlgorithmM" covers
    // MTT and MPT at once.
    const Case cases[] = {
        {1, 0, 0, 0, 0, {modAdded, "Filter<RadarProcessFilter_MOD> Start +++"}, {"not available", "AlgorithmM"}},
        {1, 1, 0, 0, 0, {modAdded, "Filter<RadarProcessFilter_MOD> Start +++"}, {"not available", "AlgorithmM"}},
        {1, 2, 0, 0, 0, {mptAdded, "Filter<RadarProcessFilter_AlgorithmMPT> Start +++"}, {"_MOD", "not available"}},
        {1, 3, 0, 0, 0, {mttAdded, "Filter<RadarProcessFilter_AlgorithmMTT> Start +++"}, {"not available", "_MOD"}},
        {1, 4, 0, 0, 0, {}, {"not available", "RadarProcessFilter"}},
        {0, 0, 0, 0, 0, {}, {"not available", "RadarProcessFilter"}},
        {0, 0, 1, 0, 0, {abdAdded, "Filter<RadarProcessFilter_AlgorithmABD> Start +++"}, {"not available"}},
        {0, 0, 0, 1, 1, {vs0bAdded, "Filter<RadarProcessFilter_AlgorithmVS0B> Start +++"}, {"VS0A", "not available"}},
        {0, 0, 0, 1, 0, {vsAdded, "Filter<RadarProcessFilter_AlgorithmVS0A> Start +++"}, {"VS0B", "not available"}},
        {0, 0, 0, 1, 2, {vsAdded, "Filter<RadarProcessFilter_AlgorithmVS0A> Start +++"}, {"VS0B", "not available"}},
        {0, 0, 0, 1, 3, {vsAdded, "Filter<RadarProcessFilter_AlgorithmVS0A> Start +++"}, {"VS0B", "not available"}},
    };
    for (const Case& c : cases) {
        Reset();
        // Fixes the decoder to Quillet_1DFFT, the parent named in the expected "Add Output" lines.
        Chip().dataType = 1;
        gRadarParameter.objectDetectInfo.objectDetectType = c.objectDetectType;
        gRadarParameter.vitalSignInfo.version = c.version;
        // All three flags are written in each case, before Start reads them.
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(c.objectDetect);
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(c.abd);
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(c.vs);
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        ZOLT_Interface_RadarCtrl_Stop();
        const std::string label = std::to_string(c.objectDetect) + "/" + std::to_string(c.objectDetectType) + "/" +
                                  std::to_string(c.abd) + "/" + std::to_string(c.vs) + "/" + std::to_string(c.version);
        for (const std::string& line : c.lines) EXPECT_EQ(AnyLevel(traces, line), 1) << label << ": " << line;
        // Catches a wrong variant wired in addition to the right one, which the positive checks
        // alone would let pass.
        for (const std::string& text : c.absent) EXPECT_EQ(AnyLevel(traces, text), 0) << label << ": " << text;
    }
}

// Three runs on one control object: listener added too late, listener present at Start, listener
// removed again.
TEST_F(RadarControlTest, ChannelOutputTakesPartOnlyWithAListenerAtStart) {
    Chip().dataType = 1;
    ChannelListenerFake listener;
    const std::string added = "RadarDataFilter_Quillet_1DFFT: Add Output <RadarOutputFilter_Chirp>!";
    {
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        // Registered after Start: used from the next Start only.
        ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&listener, 1);
        // The tree is already running and the output was left out of it, so its state stays 0 even
        // though a listener now exists.
        EXPECT_EQ(RadarControl_Get()->GetChirpOutputFilter()->GetState(), 0);
        ZOLT_Interface_RadarCtrl_Stop();
        EXPECT_EQ(AnyLevel(traces, added), 0);
    }
    {
        // The listener added during the first run survived that Stop, so this Start finds it and
        // wires the output without a new registration.
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        EXPECT_NE(RadarControl_Get()->GetChirpOutputFilter()->GetState(), 0);
        ZOLT_Interface_RadarCtrl_Stop();
        EXPECT_EQ(AnyLevel(traces, added), 1);
        EXPECT_EQ(RadarControl_Get()->GetChirpOutputFilter()->GetState(), 0);
    }
    // Removed while stopped; the run below shows that the output is decided afresh at Start and
    // not kept from the previous tree.
    ZOLT_Interface_RadarOutputFilter_Del_ChannelDataListener(&listener);
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(AnyLevel(traces, added), 0);
}

// Guards against leftovers of an earlier tree: the decoder of the first run must be idle in the
// second and usable again in the third.
TEST_F(RadarControlTest, StopThenStartBuildsTheTreeForTheNewDataType) {
    Chip().dataType = 1;
    ZOLT_Interface_RadarCtrl_Start();
    CRadarDataFilter* quillet = RadarControl_Get()->GetDataFilter(RADAR_CONTROL_DATA_QUILLET_1DFFT);
    EXPECT_NE(quillet->GetState(), 0);
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(quillet->GetState(), 0);
    Chip().dataType = 0;
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    // Fails if the old decoder were started again together with the Raw one.
    EXPECT_EQ(quillet->GetState(), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Add Output <RadarDataFilter_Raw>"), 1);
    EXPECT_NE(RadarControl_Get()->GetDataFilter(RADAR_CONTROL_DATA_RAW)->GetState(), 0);
    EXPECT_EQ(AnyLevel(traces, "Add Output <RadarDataFilter_Quillet_1DFFT>"), 0);
    ZOLT_Interface_RadarCtrl_Stop();
    // Data type 2 maps to the same decoder as type 1, so the pointer taken in the first run can be
    // checked again.
    Chip().dataType = 2;
    ZOLT_Interface_RadarCtrl_Start();
    // The test ends with the control running; TearDown stops it.
    EXPECT_NE(quillet->GetState(), 0);
}

// A repeated Start must return early, before it rebuilds the tree or creates threads.
TEST_F(RadarControlTest, SecondStartLeavesTheRunningTreeAlone) {
    Chip().dataType = 1;
    // Adds a process filter, so there is more than a bare decoder that a careless second Start
    // could duplicate.
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(1);
    ZOLT_Interface_RadarCtrl_Start();
    // The baseline is taken with the first tree running, so a thread made by the second Start
    // would raise the later count.
    const int threads = ProcessThreadCount();
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "<RadarSourceFilter> Already Start!"), 1);
    // This prefix also covers the "Radar Control Start Complete" line, so the second call may
    // trace neither.
    EXPECT_EQ(AnyLevel(traces, "Radar Control Start"), 0);
    EXPECT_EQ(AnyLevel(traces, "Add Output"), 0);
    EXPECT_EQ(ProcessThreadCount(), threads);
    EXPECT_NE(RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_ABD)->GetState(), 0);
    ZOLT_Interface_RadarCtrl_Stop();
    // One Stop is enough after two Starts: the calls are not counted.
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 0);
}

// Stop joins the pipeline's threads, so a callback running on one of them would wait for itself.
// Such calls have to be refused with a warning and leave the pipeline running for the host.
TEST_F(RadarControlTest, StopAndPauseFromAListenerAreRefusedAndTheHostsStopWorks) {
    FakeRadarDevice device;
    device.AddChunk(std::vector<uint8_t>(4096, 0x11));
    RadarControl_Get()->GetSourceFilter()->SetRadarDevice(&device);
    Chip().dataType = 1;
    SourceDataListenerFake listener;
    std::atomic<int> calls{0};
    std::atomic<bool> hookDone{false};
    listener.SetHook([&] {
        // The hook may run again for later data, but the control calls are made once, which keeps
        // the warning counts below at exactly 1.
        if (calls++ == 0) {
            ZOLT_Interface_RadarCtrl_Pause();
            ZOLT_Interface_RadarCtrl_Stop();
            hookDone = true;
        }
    });
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&listener, 9);
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    // The bytes are counted before the hook runs: wait for the hook's own end.
    ASSERT_TRUE(WaitUntil([&] { return listener.TotalBytes() >= 4096 && hookDone.load(); }, 20000));
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "<RadarSourceFilter> Pause refused on a pipeline thread!"), 1);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "<RadarSourceFilter> Stop refused on a pipeline thread!"), 1);
    // Both refused calls must have left no trace in the state: still started, not paused and,
    // below, the decoder still running.
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 1);
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsPaused(), 0);
    EXPECT_NE(RadarControl_Get()->GetDataFilter(RADAR_CONTROL_DATA_QUILLET_1DFFT)->GetState(), 0);
    // The same calls from the host's thread take effect, so the refusal depends on the calling
    // thread and leaves nothing blocked.
    ZOLT_Interface_RadarCtrl_Pause();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsPaused(), 1);
    ZOLT_Interface_RadarCtrl_Resume();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsPaused(), 0);
    ZOLT_Interface_RadarCtrl_Stop();
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 0);
    // The value given at registration comes back with the callback.
    EXPECT_EQ(listener.Users().front(), 9u);
    RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
}

// Listeners that call the control functions from their callbacks while the host's Stop has the
// turn and joins their threads: waiting for the turn would never end, so they are turned away
// with a line each, the host's Stop ends and the tree stays stopped. The writer's callback (a
// source-data listener) and the reader's (the device listener, holding its listener lock).
TEST_F(RadarControlTest, ControlCallsFromCallbacksDuringTheHostsStopAreTurnedAway) {
    // Picks which of the two pipeline threads the calls come from, as each reaches the control
    // through a different listener.
    enum class Callback { kSourceData, kDeviceSpeed };
    const struct {
        const char* name;
        Callback callback;
    } cases[] = {{"source-data listener on the writer", Callback::kSourceData},
                 {"device listener on the reader", Callback::kDeviceSpeed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRadarDevice device;
        device.AddChunk(std::vector<uint8_t>(4096, 0x11));
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(&device);
        Chip().dataType = 1;
        TraceRecorder traces;
        std::atomic<bool> entered{false}, done{false};
        std::string openError;
        const std::function<void()> hook = [&] {
            // The body runs for the first callback only; later ones return at once. The flag also
            // tells the host that a callback is now inside the hook.
            if (entered.exchange(true)) return;
            // Until the host's Stop has the turn (its source traces this under it).
            WaitUntil([&] { return traces.Count(DBG_LEVEL_INFO, "<RadarSourceFilter> Stop +++ !") > 0; }, 20000);
            // The host's Stop now has the turn and is about to wait for this very thread, so these
            // four calls must return at once instead of queuing.
            ZOLT_Interface_RadarCtrl_Start();
            ZOLT_Interface_RadarCtrl_Resume();
            CBaseStringA error;
            EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 0);
            // Copied out because the error string is local to the hook and is compared after Stop
            // has returned.
            openError = error.GetString();
            ZOLT_Interface_RadarCtrl_CloseDevice();
            done = true;
        };
        SourceDataListenerFake sourceListener;
        DeviceListenerFake deviceListener;
        if (c.callback == Callback::kSourceData) {
            sourceListener.SetHook(hook);
            ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&sourceListener, 0);
        } else {
            deviceListener.SetSpeedHook(hook);
            ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&deviceListener, 0);
        }
        ZOLT_Interface_RadarCtrl_Start();
        // Stop may begin only when a callback sits in the hook; otherwise the threads could end
        // without the clash ever taking place.
        ASSERT_TRUE(WaitUntil([&] { return entered.load(); }, 20000));
        {
            // A deadlock would hang the whole test run, so the watchdog bounds this single call.
            // Its limit is above the 20000 the hook itself may wait.
            HangWatchdog watchdog("Stop while a callback calls the control functions", 30000);
            ZOLT_Interface_RadarCtrl_Stop();
        }
        // Shows that the hook got past its last refused call before Stop returned.
        EXPECT_TRUE(done);
        for (const char* operation : {"Start", "Resume", "OpenDevice", "CloseDevice"})
            EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, std::string("<RadarSourceFilter> ") + operation +
                                                          " refused on a pipeline thread: another control call runs!"),
                      1)
                << operation;
        // The caller receives the reason without the source's name and the exclamation mark that
        // the trace line carries.
        EXPECT_EQ(openError, "OpenDevice refused on a pipeline thread: another control call runs");
        // This one line belongs to the host's Start; a second would mean that the callback's Start
        // got through.
        EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Radar Control Start Complete"), 1);
        EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsStarted(), 0);
        // Reset does not clear the device listener, so it is done here. Both listeners, the hook
        // and the device are locals of this loop pass and must be detached before the next one.
        ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(nullptr, 0);
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
    }
}

// The flag follows the latest load: a good one sets it, a refused one clears it again.
TEST_F(RadarControlTest, ConfigLoadSetsTheFlagFromTheLoader) {
    // A marker value; it must be gone after the load, although the text does not mention the chip
    // count.
    gRadarParameter.chipConfigInfo.chipCount = 3;
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromBuffer("[VERSION]\r\nver=1.1.4\r\n", -1), 1);
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsConfigLoad(), 1);
    EXPECT_NE(gRadarParameter.chipConfigInfo.chipCount, 3);  // reset to the defaults first
    // Well-formed text with version 0.9 is refused, and the flag set by the earlier load must not
    // survive that.
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromBuffer("[VERSION]\r\nver=0.9\r\n", -1), 0);
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_IsConfigLoad(), 0);
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile("/nonexistent/radar.ini"), 0);
}

// Entries are matched by id: a repeated id overwrites its entry in place, a new one is appended.
TEST_F(RadarControlTest, McuFunctionsAreReplacedByTheirSixteenBitId) {
    CPtrArrayCtrl* list = RadarControl_Get()->GetMCUFunctionList();
    // Reset leaves this list alone, so it is emptied here to make the count and positions below
    // exact.
    list->DeleteAll();
    RadarControl_Get()->SetMCUFunction(0x0010, 5);
    RadarControl_Get()->SetMCUFunction(0x0011, 0xFFFFFFFFu);
    RadarControl_Get()->SetMCUFunction(0x0010, 7);
    ASSERT_EQ(list->GetCount(), 2);
    // The stored pointer is no address but a packed number: the id above bit 32 and the function
    // value in the low 32 bits. Id 0x0010 with 7 gives 0x1000000007, still at index 0, where the
    // replaced 5 stood.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->GetAt(0)), (uintptr_t{0x0010} << 32) | 7);
    // With all 32 value bits set, the id must stay intact: 0x11FFFFFFFF. A sign-extended value
    // would overwrite it with ones.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->GetAt(1)), (uintptr_t{0x0011} << 32) | 0xFFFFFFFFu);
    list->DeleteAll();
}

// Implements three listener interfaces, so one object can be registered with each family. The
// counts are what matters, so the gesture callback does nothing and the other two interfaces keep
// their own defaults.
class ModListenerFake : public IRadarObjectDetectListener,
                        public IRadarDataProcessListener,
                        public IRadarGestureRecognizeListener {
public:
    void OnRadarGestureRecognizeResult(int, int, double, double, double, double, uint64_t) override {}
};

// The MOD families reach the control object's filter whether or not it is in the running tree:
// object and data listeners both its lists and its detector's, gesture listeners the recogniser.
TEST_F(RadarControlTest, ModExportsReachTheFilterAndItsDetector) {
    // GetProcessFilter hands out a more general type, and the cast relies on the MOD slot holding
    // this class. A null pointer stays null through it, so the assertion below still works.
    auto* filter =
        static_cast<CRadarProcessFilter_MOD*>(RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MOD));
    ASSERT_NE(filter, nullptr);
    CObjectDetect& detect = filter->GetObjectDetect();
    ModListenerFake a, b;
    // Two listeners are needed to tell removing one from removing the whole list.
    for (ModListenerFake* l : {&a, &b}) {
        ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener(l, 1);
        ZOLT_Interface_RadarProcessFilter_Add_MOD_DataProcessListener(l, 2);
        ZOLT_Interface_RadarProcessFilter_Add_MOD_GestureRecognizeListener(l, 3);
    }
    EXPECT_EQ(detect.GetObjectDetectListenerCount(), 2);
    EXPECT_EQ(detect.GetDataProcessListenerCount(), 2);
    // A data listener is counted twice, in the detector and in the filter, so adding and removing
    // must keep both lists in step.
    EXPECT_EQ(filter->GetDataProcessListenerCount(), 2);
    EXPECT_EQ(filter->GetGestureRecognizeListenerCount(), 2);
    ZOLT_Interface_RadarProcessFilter_Del_MOD_ObjectDetectListener(&a);
    ZOLT_Interface_RadarProcessFilter_Del_MOD_DataProcessListener(&a);
    ZOLT_Interface_RadarProcessFilter_Del_MOD_GestureRecognizeListener(&a);
    // Only the first listener was removed, so each list must keep the second: 1, not 0.
    EXPECT_EQ(detect.GetObjectDetectListenerCount(), 1);
    EXPECT_EQ(detect.GetDataProcessListenerCount(), 1);
    EXPECT_EQ(filter->GetDataProcessListenerCount(), 1);
    EXPECT_EQ(filter->GetGestureRecognizeListenerCount(), 1);
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_ObjectDetectListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_DataProcessListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_GestureRecognizeListener();
    EXPECT_EQ(detect.GetObjectDetectListenerCount(), 0);
    EXPECT_EQ(detect.GetDataProcessListenerCount(), 0);
    EXPECT_EQ(filter->GetDataProcessListenerCount(), 0);
    EXPECT_EQ(filter->GetGestureRecognizeListenerCount(), 0);

    // Four points as pairs of numbers: the call takes the point count 4, not the array length 8.
    const int32_t square[8] = {0, 0, 0, 10, 10, 10, 10, 0};
    ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound(square, 4);
    EXPECT_EQ(filter->GetDetectBoundCount(), 4);
    EXPECT_EQ(filter->GetDetectBoundPointCount(), 4);
    // A null pointer with count 0 clears the bound set before.
    ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound(nullptr, 0);
    EXPECT_EQ(filter->GetDetectBoundCount(), 0);
}

}  // namespace
