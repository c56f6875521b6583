// The control object's live branch: the serial device, opened on the simulated board by the
// test, feeds the tree, and the record's [DATASAVE] settings reach the recorder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

using namespace zolt_test;

namespace {

TEST(RadarControlLive, StartReadsTheSerialDeviceAndRecordsIntoTheDataPath) {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array,
    // not a string literal.
    char folderTemplate[] = "/tmp/zolt_live_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;

    // The parameter record is global: resetting it first keeps settings left by an earlier test
    // out of this one.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.chipConfigInfo.sourceType = 1;
    gRadarParameter.chipConfigInfo.dataType = 1;
    gRadarParameter.chipConfigInfo.MCUDataWrapper = 0;
    tagRADAR_DATASAVE_INFO& save = gRadarParameter.dataSaveInfo;
    save.saveData = 1;
    save.compressData = 0;
    save.dataSizeLimitMB = 0;
    save.dataCountLimit = 0;
    std::snprintf(save.dataPath, sizeof save.dataPath, "%s", folder.c_str());

    // The port works on the board through a pointer, so the board is declared first and destroyed
    // last.
    SimulatedBoard board;
    SimulatedBoardPty pty(&board, 12);
    pty.SetStreamRate(50000);
    auto* serial = static_cast<CRadarDevice_Serial*>(RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL));
    ASSERT_NE(serial, nullptr);
    // The port is opened before Start, so the tree finds a working device when it begins to read.
    ASSERT_EQ(serial->OpenSerial(pty.PortName().c_str(), 256000), 1);

    SourceDataListenerFake data;
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&data, 4);
    // Created before Start so that the recorder's opening line, checked below, is captured.
    TraceRecorder traces;
    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_EQ(RadarControl_Get()->GetSourceFilter()->GetRadarDevice(), serial);
    ASSERT_TRUE(WaitUntil([&] { return data.TotalBytes() >= 10000; }, 10000));
    // Stopping comes first: only then are the listener, a local object, and the port taken away
    // from the tree.
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
    serial->CloseSerial();

    // The folder was set without a trailing slash; the traced path carries one.
    EXPECT_TRUE(traces.Has(2, "StartSaveToFile: data path=" + folder + "/"));
    int configs = 0;
    uintmax_t recorded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "FILE_Radar_Config.ini") ++configs;
        // Sizes add up over all .dat files: 6000 and 4500 bytes would give 10500. A name ending in
        // .dat.gz has the extension .gz and would not count.
        if (entry.path().extension() == ".dat") recorded += entry.file_size();
    }
    EXPECT_EQ(configs, 1);
    EXPECT_GE(recorded, 10000u);
    std::filesystem::remove_all(folder);
    // Later tests in this process must not inherit the live mode or the path of the deleted
    // folder.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

}  // namespace
