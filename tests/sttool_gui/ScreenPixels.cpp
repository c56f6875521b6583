/*
 * Both functions query the X server over a short-lived second connection to the default display;
 * failing to open it gives an empty vector or false.
 */
#include "ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height) {
    std::vector<uint32_t> out;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    if (image != nullptr) {
        // Rows go in whole, so (5, 2) at width 200 becomes entry 2 * 200 + 5 = 405.
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) out.push_back(XGetPixel(image, col, row) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}

bool IsViewableOnScreen(void* gtkWidget) {
    GdkWindow* window = gtkWidget != nullptr ? gtk_widget_get_window(static_cast<GtkWidget*>(gtkWidget)) : nullptr;
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return false;
    // Map and unmap requests may still sit in the toolkit's own buffer, where the server can't
    // know of them.
    gdk_display_flush(gdk_window_get_display(window));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XWindowAttributes attributes{};
    // IsViewable also rules out a mapped window under an unmapped ancestor.
    const bool viewable =
        XGetWindowAttributes(display, GDK_WINDOW_XID(window), &attributes) != 0 && attributes.map_state == IsViewable;
    XCloseDisplay(display);
    return viewable;
}
