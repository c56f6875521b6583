// The host vital-sign filter in the control object: the [VITALSIGN] version decides which filter
// the tree and the exported listener functions reach.
#include <gtest/gtest.h>

#include <string>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CRadarControl.h"
#include "dataprocess/acquisition/RadarControlRows_internal.h"
#include "dataprocess/acquisition/RadarCtrlExports.h"
#include "dataprocess/acquisition/RadarFilterListenerExports.h"
#include "dataprocess/algorithms/CRadarProcessFilter_AlgorithmVS0A.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/ResultListenerFakes.h"

using namespace zolt_test;

namespace {

// The control object sits behind a global getter, so listeners, the filter switch and the
// parameter record would carry over from test to test. The fixture therefore resets them on both
// sides of each one.
class RadarControlVitalSign : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        // The listener exports pick their filter by this version, so it goes back to 0 first.
        // Under version 1, DelAll would only trace and the host filter would keep its listeners.
        gRadarParameter.vitalSignInfo.version = 0;
        ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener();
        Reset();
    }
    static void Reset() {
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(0);
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        // Set after Init has run on the same record, so that Init cannot overwrite it.
        gRadarParameter.chipConfigInfo.sourceType = 0;
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
    }
    // The cast is unchecked and relies on this slot holding a VS0A filter. An empty slot comes
    // through as null, which the test asserts against before use.
    static CRadarProcessFilter_AlgorithmVS0A* HostFilter() {
        return static_cast<CRadarProcessFilter_AlgorithmVS0A*>(
            RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_VS0A));
    }
};

}  // namespace

TEST_F(RadarControlVitalSign, ListenerExportsReachTheFilterOfTheVersion) {
    // The fakes die with the test body, before TearDown runs, so each round has to unregister them
    // itself.
    VitalSignListenerFake first, second;
    ASSERT_NE(HostFilter(), nullptr);
    for (int version : {0, 2, 3}) {
        SCOPED_TRACE(version);
        gRadarParameter.vitalSignInfo.version = version;
        TraceRecorder traces;
        ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&first, 1);
        ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&second, 2);
        // The same listener with another user value: entries are told apart by pointer, so the
        // count stays at 2.
        ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&first, 3);
        EXPECT_EQ(HostFilter()->GetVitalSignListenerCount(), 2);
        ZOLT_Interface_RadarProcessFilter_Del_AlgorithmVS_VitalSignListener(&first);
        EXPECT_EQ(HostFilter()->GetVitalSignListenerCount(), 1);
        ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener();
        EXPECT_EQ(HostFilter()->GetVitalSignListenerCount(), 0);
        EXPECT_TRUE(traces.Messages("not available").empty());
    }
    // Version 1 selects the other host filter, which this build does not have.
    gRadarParameter.vitalSignInfo.version = 1;
    TraceRecorder traces;
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(&first, 1);
    ZOLT_Interface_RadarProcessFilter_Del_AlgorithmVS_VitalSignListener(&first);
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener();
    // One trace from each of the three calls.
    EXPECT_EQ(traces.Messages("Filter<CRadarProcessFilter_AlgorithmVS0B> not available").size(), 3u);
    EXPECT_EQ(HostFilter()->GetVitalSignListenerCount(), 0);
}
