/*
 * Loads a recorded folder's settings into the global parameters, then turns those parameters to
 * replay from the same folder.
 */
#include "tests/support/ReplayFolderSetup.h"

#include <cstdio>

#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

::testing::AssertionResult UseReplayFolder(const std::string& folder, bool compressed) {
    const std::string config = folder + "/FILE_Radar_Config.ini";
    if (ZOLT_Interface_RadarCtrl_LoadConfigFromFile(config.c_str()) != 1)
        return ::testing::AssertionFailure() << "cannot load " << config;
    // Reached after a successful load, so these replay values override what the folder's own
    // configuration has put there.
    gRadarParameter.fileReplayMode = 1;
    gRadarParameter.dataSaveInfo.compressData = compressed ? 1 : 0;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  folder.c_str());
    return ::testing::AssertionSuccess();
}

}  // namespace zolt_test
