// Loads the data-processing library at run time, starts the control object's tree and closes
// the library while the tree runs. Usage: control_dlclose <library> [recording folder]; with a
// folder the recording replays in a loop. Traces go to standard output.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dataprocess/parameter/RadarParameter.h"

namespace {
// Looks a symbol up by name and casts it to the given signature. The compiler cannot check that
// signature against the library, and a missing name gives null, so callers test each pointer
// before using it.
template <class Function>
Function Bind(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}
}  // namespace

// The exit code tells which step failed: 2 for a missing argument, 3 for dlopen, 4 for a symbol
// not found, 5 for the configuration.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::printf("dlopen: %s\n", dlerror());
        return 3;
    }
    auto setDisplay = Bind<void (*)(int)>(library, "DbgOutputSetDisplayType");
    auto enableABD = Bind<void (*)(int)>(library, "ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD");
    auto start = Bind<void (*)()>(library, "ZOLT_Interface_RadarCtrl_Start");
    auto isStarted = Bind<int (*)()>(library, "ZOLT_Interface_RadarCtrl_IsStarted");
    // This is a variable, so dlsym gives the address of the library's own record; writes through
    // it are seen by the library.
    auto* parameter = static_cast<tagRADARPARAMETER*>(dlsym(library, "gRadarParameter"));
    if (!setDisplay || !enableABD || !start || !isStarted || !parameter) return 4;
    setDisplay(1);
    parameter->chipConfigInfo.dataType = 1;
    if (argc > 2) {
        auto load = Bind<int (*)(const char*)>(library, "ZOLT_Interface_RadarCtrl_LoadConfigFromFile");
        auto loop = Bind<void (*)(int)>(library, "ZOLT_Interface_RadarDevice_File_SetLoopReadFile");
        auto speed = Bind<void (*)(double)>(library, "ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed");
        if (!load || !loop || !speed) return 4;
        const std::string folder = argv[2];
        if (load((folder + "/FILE_Radar_Config.ini").c_str()) != 1) return 5;
        // Set after the load, so that nothing read from the file can replace the replay mode or
        // the folder.
        parameter->fileReplayMode = 1;
        std::snprintf(parameter->dataSaveInfo.dataPath, sizeof parameter->dataSaveInfo.dataPath, "%s", folder.c_str());
        loop(1);
        speed(1000);
    }
    enableABD(1);
    start();
    usleep(200000);
    std::printf("closing while started=%d\n", isStarted());
    // Flushed before dlclose, so the line is not lost in the buffer if closing crashes.
    std::fflush(stdout);
    dlclose(library);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
