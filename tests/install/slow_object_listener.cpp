// Preloaded into the replay example: every object-detector listener it adds is wrapped in one
// that sleeps on each frame before passing it on, so the detector falls far behind the decoder,
// as under valgrind on a loaded machine.
#include <ZOLT_DataProcess.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace {
// Decoding a frame of the sample takes well under a millisecond; a detector this slow holds the
// decoder back by the process filter's back-pressure, and a backlog of frames at the end.
constexpr std::chrono::milliseconds kPerFrame(10);

class SlowListener : public IRadarObjectDetectListener {
public:
    IRadarObjectDetectListener* host = nullptr;
    void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* objects, uint64_t user) override {
        std::this_thread::sleep_for(kPerFrame);
        host->OnRadarObjectDisplayInfoList(frame, objects, user);
    }
};

// Built at load, before the first Start: outlives the tree.
SlowListener gSlow;
}  // namespace

void ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                    uint64_t user) {
    using Add = void (*)(IRadarObjectDetectListener*, uint64_t);
    static const Add next =
        reinterpret_cast<Add>(dlsym(RTLD_NEXT, "ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener"));
    gSlow.host = listener;
    next(&gSlow, user);
}
