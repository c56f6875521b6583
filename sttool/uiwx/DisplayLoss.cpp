#include "sttool/uiwx/DisplayLoss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

namespace ui {

namespace {

std::atomic<DisplayLostCallback> gCallback{nullptr};
std::atomic<void*> gUser{nullptr};
std::atomic<bool> gCalled{false};
// The toolkit's own handler, which reports the loss and ends the process.
XIOErrorHandler gToolkitHandler = nullptr;

int OnDisplayLost(Display* display) {
    const DisplayLostCallback callback = gCallback.load();
    if (callback != nullptr && !gCalled.exchange(true)) callback(gUser.load());
    if (gToolkitHandler != nullptr) gToolkitHandler(display);
    // Not exit(): destructors and exit handlers would talk to the lost display again.
    std::_Exit(1);
}

}  // namespace

void SetDisplayLostCallback(DisplayLostCallback callback, void* user) {
    gUser.store(user);
    gCallback.store(callback);
    // Only the interface thread installs it, after the toolkit has put its own in place.
    static const bool installed = [] {
        gToolkitHandler = XSetIOErrorHandler(&OnDisplayLost);
        return true;
    }();
    (void)installed;
}

}  // namespace ui
