// The exported recorder settings and the process-filter listener families of the control object.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "dataprocess/control/RadarProcessListenerExports.h"
#include "dataprocess/control/RadarRecorderExports.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

using namespace zolt_test;

namespace {

// mkdtemp writes the unique suffix over the six X's in place, so the template has to be a writable
// array and not a string literal. A failure comes back as an empty string, which the caller
// checks; the folder is the caller's to remove.
std::string MakeTempFolder() {
    char folderTemplate[] = "/tmp/zolt_exports_XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) return {};
    return folderTemplate;
}

// Decompresses by reading the output of zcat through a pipe. The exit status is dropped, so a
// missing or unreadable file yields few or no bytes, not an error, and the caller has to check the
// size.
std::vector<uint8_t> Unzip(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(("zcat '" + path + "'").c_str(), "r");
    if (pipe == nullptr) return bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    pclose(pipe);
    return bytes;
}

// Start takes [DATASAVE]; the setters called after it decide where and how StartSaveToFile records.
TEST(ControlExports, RecorderSettersAfterStartDecideTheRecording) {
    const std::string configured = MakeTempFolder();
    const std::string chosen = MakeTempFolder();
    ASSERT_FALSE(configured.empty());
    ASSERT_FALSE(chosen.empty());
    // The parameter record is global and shared with other tests, so it is initialised here and
    // again at the end.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.chipConfigInfo.sourceType = 1;
    gRadarParameter.chipConfigInfo.dataType = 1;
    gRadarParameter.chipConfigInfo.MCUDataWrapper = 0;
    tagRADAR_DATASAVE_INFO& save = gRadarParameter.dataSaveInfo;
    // Saving starts switched off, so the recording seen later can come only from the explicit
    // StartSaveToFile call.
    save.saveData = 0;
    // Compression and path are set to the opposite of what the setters choose below, so the result
    // shows which of the two was used.
    save.compressData = 0;
    std::snprintf(save.dataPath, sizeof save.dataPath, "%s", configured.c_str());

    SimulatedBoard board;
    // The pty keeps to the board it is given, so the board is declared first and outlives it.
    SimulatedBoardPty pty(&board, 13);
    pty.SetStreamRate(50000);
    auto* serial = static_cast<CRadarDevice_Serial*>(RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL));
    ASSERT_NE(serial, nullptr);
    // The port is opened on the device itself, not through the OpenDevice export, and is closed
    // the same way at the end.
    ASSERT_EQ(serial->OpenSerial(pty.PortName().c_str(), 256000), 1);
    SourceDataListenerFake data;
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&data, 1);

    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_EQ(ZOLT_Interface_RadarSourceFilter_IsSaveingFile(), 0);
    ZOLT_Interface_RadarSourceFilter_SetFileOutputPath(chosen.c_str());
    ZOLT_Interface_RadarSourceFilter_SetFileOutputCompress(1);
    ZOLT_Interface_RadarSourceFilter_SetFileOutputOverrideMode(1);
    ZOLT_Interface_RadarSourceFilter_SetFileOutputNameFormat(0);
    ZOLT_Interface_RadarSourceFilter_SetFileOutputLimitSize(0);
    ZOLT_Interface_RadarSourceFilter_SetFileOutputLimitCount(0);
    ZOLT_Interface_RadarSourceFilter_StartSaveToFile();
    EXPECT_EQ(ZOLT_Interface_RadarSourceFilter_IsSaveingFile(), 1);
    // Counted once recording is on, so the 10000 further bytes awaited arrive while the file is
    // being written.
    const size_t before = data.TotalBytes();
    ASSERT_TRUE(WaitUntil([&] { return data.TotalBytes() >= before + 10000; }, 10000));
    ZOLT_Interface_RadarSourceFilter_StopSaveToFile();
    EXPECT_EQ(ZOLT_Interface_RadarSourceFilter_IsSaveingFile(), 0);
    // The speed is measured once a second.
    EXPECT_TRUE(WaitUntil([] { return ZOLT_Interface_RadarSourceFilter_GetTransferSpeed() > 0; }, 5000));
    ZOLT_Interface_RadarCtrl_Stop();
    // The listener is a local object, so it is unregistered before it goes out of scope.
    ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
    serial->CloseSerial();

    const std::string folder = chosen + "/RadarData_Update";
    EXPECT_TRUE(std::filesystem::exists(folder + "/FILE_Radar_Config.ini"));
    const std::vector<uint8_t> recorded = Unzip(folder + "/RadarData_1.gz");
    // This must stay ahead of the search below: std::search finds an empty sequence at the very
    // start, so an empty recording would pass there.
    ASSERT_GE(recorded.size(), 1000u);
    // What was recorded is one stretch of what the listener saw.
    const std::vector<uint8_t> seen = data.Bytes();
    EXPECT_NE(std::search(seen.begin(), seen.end(), recorded.begin(), recorded.end()), seen.end());
    // Start was given this folder, yet nothing may have been created in it.
    EXPECT_TRUE(std::filesystem::is_empty(configured));

    std::filesystem::remove_all(configured);
    std::filesystem::remove_all(chosen);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

}  // namespace
