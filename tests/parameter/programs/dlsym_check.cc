// Loads the shared library by path and finds the plain exported names.
#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

// Missing names are counted instead of ending the loop, so one run reports them all.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // RTLD_NOW binds undefined functions during the load, so an unresolved one fails here instead
    // of at its first call.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    int missing = 0;
    for (const char* name : {"ZOLT_Interface_RadarParameter_Init", "ZOLT_Interface_RadarParameter_Copy",
                             "gRadarParameter", "g_QuilletD_Default_2DFFTPeakThreshold_Value"}) {
        if (dlsym(library, name) == nullptr) {
            std::fprintf(stderr, "missing %s\n", name);
            ++missing;
        }
    }
    dlclose(library);
    return missing == 0 ? 0 : 1;
}
