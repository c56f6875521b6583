// Starts the control object's tree and leaves with exit() while it runs: the library's control
// object must stop the tree at exit. Usage: control_exit [recording folder]. Without a folder
// there is no device (the threads run and read nothing); with one, the recording replays in a loop
// into a channel-data listener of this program. Traces go to standard output.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
class CountingRows : public IRadarChannelDataListener {
public:
    void OnRadarChannelDataInfo(uint64_t, int, int, const void*, int, uint64_t) override { ++rows; }
    std::atomic<long> rows{0};
};
// Never destroyed: the library's control object (built before this program's statics, so
// destroyed after them) may still deliver rows to it while it stops the tree at exit.
CountingRows* const gRows = new CountingRows;
}  // namespace

int main(int argc, char** argv) {
    DbgOutputSetDisplayType(1);
    gRadarParameter.chipConfigInfo.dataType = 1;
    if (argc > 1) {
        const std::string folder = argv[1];
        if (ZOLT_Interface_RadarCtrl_LoadConfigFromFile((folder + "/FILE_Radar_Config.ini").c_str()) != 1) return 5;
        gRadarParameter.fileReplayMode = 1;
        std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                      folder.c_str());
        ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);
        ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(1000);
        ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(gRows, 0);
    }
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(1);
    ZOLT_Interface_RadarCtrl_Start();
    MS_Sleep(200);
    if (argc > 1) {
        for (int waited = 0; gRows->rows == 0 && waited < 20000; waited += 10) MS_Sleep(10);
        std::printf("replayed rows=%s\n", gRows->rows > 0 ? "some" : "none");
    }
    std::printf("exiting while started=%d\n", ZOLT_Interface_RadarCtrl_IsStarted());
    std::fflush(stdout);
    std::exit(0);
}
