#include "ReaderDisplay.h"

#include <mutex>
#include <set>

namespace {

std::mutex sLock;
std::set<Display*> sReaders;
XErrorHandler sOther = nullptr;

int OnError(Display* display, XErrorEvent* error) {
    XErrorHandler other = nullptr;
    {
        std::lock_guard<std::mutex> lock(sLock);
        if (sReaders.count(display) != 0) return 0;
        other = sOther;
    }
    return other != nullptr ? other(display, error) : 0;
}

}  // namespace

Display* OpenReaderDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(sLock);
    sReaders.insert(display);
    // Put in front again whenever someone (the toolkit at its start, a handler of the program's)
    // has set another since; that one still gets every error of its own connections.
    XErrorHandler previous = XSetErrorHandler(&OnError);
    if (previous != &OnError) sOther = previous;
    return display;
}

void CloseReaderDisplay(Display* display) {
    if (display == nullptr) return;
    // Errors still on their way come in before the connection leaves the set.
    XSync(display, False);
    XCloseDisplay(display);
    std::lock_guard<std::mutex> lock(sLock);
    sReaders.erase(display);
}
