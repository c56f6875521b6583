#include "ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height) {
    std::vector<uint32_t> out;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) out.push_back(XGetPixel(image, col, row) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}
