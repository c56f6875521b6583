// Starts the control object's tree (no device: the threads run and read nothing) and leaves
// with exit() while it runs: the library's control object must stop the tree at exit. Traces go
// to standard output.
#include <cstdio>
#include <cstdlib>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/RadarCtrlExports.h"
#include "dataprocess/parameter/RadarParameter.h"

int main() {
    DbgOutputSetDisplayType(1);
    gRadarParameter.chipConfigInfo.dataType = 1;
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(1);
    ZOLT_Interface_RadarCtrl_Start();
    MS_Sleep(200);
    std::printf("exiting while started=%d\n", ZOLT_Interface_RadarCtrl_IsStarted());
    std::fflush(stdout);
    std::exit(0);
}
