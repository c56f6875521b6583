/*
 * Reads from the X server whether a top-level window is kept out of sight, and tells the program
 * when that may have changed. A filter on the X events GDK reads passes them to OnXEvent, which
 * picks out the relevant ones and calls the change callback through Notice. The callback carries
 * no detail, so its receiver reads the state afresh with ReadWindowSystemView. FollowFrame must
 * have been called on a window for its frame's own mapping events to arrive. On a display other
 * than X11 no filter is installed and the watch stays silent.
 */
#include "sttool/uiwx/WindowSystemWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

Display* XDisplayOfDefault() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

struct tagATOMS {
    Atom wmState, netWmState, netWmStateHidden, netWmDesktop, netCurrentDesktop;
};

// Interned once, on the first call, and kept for the life of the process. False makes the server
// create names it does not know yet, so the atoms are usable even before a window manager has set
// such a property.
const tagATOMS& Atoms(Display* display) {
    static const tagATOMS atoms{XInternAtom(display, "WM_STATE", False), XInternAtom(display, "_NET_WM_STATE", False),
                                XInternAtom(display, "_NET_WM_STATE_HIDDEN", False),
                                XInternAtom(display, "_NET_WM_DESKTOP", False),
                                XInternAtom(display, "_NET_CURRENT_DESKTOP", False)};
    return atoms;
}

// A property of 32-bit items (a state, atoms, a workspace number); empty when it is not set.
std::vector<unsigned long> ReadItems(Display* display, ::Window window, Atom property, Atom type) {
    std::vector<unsigned long> items;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // At most 64 items are read. A property of another type or format counts as not set.
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && actualType == type && format == 32) {
        // Xlib hands out 32-bit items as an array of C longs, 8 bytes each on 64-bit Linux, so
        // they must not be read as uint32_t.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

constexpr unsigned long kAllWorkspaces = 0xFFFFFFFFul;

GdkFilterReturn FilterXEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self) {
    return static_cast<GdkFilterReturn>(WindowSystemWatch::OnXEvent(xevent, event, self));
}

}  // namespace

tagWINDOWSYSTEMVIEW ReadWindowSystemView(void* gtkWidget) {
    tagWINDOWSYSTEMVIEW view{false, false, false};
    GdkWindow* window = gtkWidget != nullptr ? gtk_widget_get_window(static_cast<GtkWidget*>(gtkWidget)) : nullptr;
    // Here known stays false, and the other two fields then say nothing about the window.
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return view;
    GdkDisplay* gdkDisplay = gdk_window_get_display(window);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const ::Window xid = GDK_WINDOW_XID(window);
    const tagATOMS& atoms = Atoms(display);
    // The window may already be gone on the server while GDK still holds its object. Untrapped,
    // the resulting X error would by default end the program. Each push needs its pop, so there is
    // no return in between.
    gdk_x11_display_error_trap_push(gdkDisplay);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, xid, &attributes) != 0) {
        view.known = true;
        view.viewable = attributes.map_state == IsViewable;
        // Mapped itself, but inside a frame the window manager unmapped.
        bool hidden = attributes.map_state == IsUnviewable;
        const std::vector<unsigned long> wmState = ReadItems(display, xid, atoms.wmState, atoms.wmState);
        // The first item of WM_STATE is the state itself.
        hidden = hidden || (!wmState.empty() && wmState[0] == IconicState);
        const std::vector<unsigned long> netState = ReadItems(display, xid, atoms.netWmState, XA_ATOM);
        hidden = hidden || std::find(netState.begin(), netState.end(), atoms.netWmStateHidden) != netState.end();
        const std::vector<unsigned long> desktop = ReadItems(display, xid, atoms.netWmDesktop, XA_CARDINAL);
        if (!desktop.empty() && desktop[0] != kAllWorkspaces) {
            const std::vector<unsigned long> current =
                ReadItems(display, attributes.root, atoms.netCurrentDesktop, XA_CARDINAL);
            // For example, a window on workspace 2 while the root says 0 is hidden. If either
            // property is missing, workspaces have no say.
            hidden = hidden || (!current.empty() && current[0] != desktop[0]);
        }
        view.hidden = hidden;
    }
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return view;
}

WindowSystemWatch::WindowSystemWatch(std::function<void()> onChange) : mOnChange(std::move(onChange)) {
    Display* display = XDisplayOfDefault();
    if (display == nullptr) return;
    Atoms(display);
    // The current workspace is a property of the root window: hear of its changes too.
    const ::Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    // XSelectInput replaces this client's whole mask on the window, so the bits GDK already
    // selected on the root are kept and only PropertyChangeMask is added.
    if (XGetWindowAttributes(display, root, &attributes) != 0)
        XSelectInput(display, root, attributes.your_event_mask | PropertyChangeMask);
    // A null window makes the filter see every event GDK reads, including those of frames, which
    // are not the toolkit's own windows. It holds a bare pointer to this watch, so the destructor
    // must remove it with the same arguments.
    gdk_window_add_filter(nullptr, FilterXEvent, this);
    mInstalled = true;
}

WindowSystemWatch::~WindowSystemWatch() {
    if (mInstalled) gdk_window_remove_filter(nullptr, FilterXEvent, this);
}

void WindowSystemWatch::FollowFrame(void* gtkWidget) {
    GdkWindow* window = gtkWidget != nullptr ? gtk_widget_get_window(static_cast<GtkWidget*>(gtkWidget)) : nullptr;
    if (!mInstalled || window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
    GdkDisplay* gdkDisplay = gdk_window_get_display(window);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    gdk_x11_display_error_trap_push(gdkDisplay);
    // The frame is the window's ancestor just below the root.
    ::Window at = GDK_WINDOW_XID(window), frame = 0;
    // With window A inside B inside C inside the root, the climb goes A, B, C and stops at C.
    // After 16 levels without reaching the root, frame stays 0 and nothing is selected.
    for (int depth = 0; depth < 16; ++depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) break;
        if (children != nullptr) XFree(children);
        // Without a reparenting window manager this holds at once and frame is the window itself.
        // It is then left alone below, as selecting on it would replace GDK's own event mask.
        if (parent == root || parent == 0) {
            frame = at;
            break;
        }
        at = parent;
    }
    // Asked each time: the server forgets a destroyed frame's selection, and a new frame may get
    // the same id.
    if (frame != 0 && frame != GDK_WINDOW_XID(window)) XSelectInput(display, frame, StructureNotifyMask);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

bool WindowSystemWatch::HasBeenMapped(void* gtkWidget) const {
    GdkWindow* window = gtkWidget != nullptr ? gtk_widget_get_window(static_cast<GtkWidget*>(gtkWidget)) : nullptr;
    // Unmapping does not remove an id from the set, so this stays true for a window that was
    // mapped once and is hidden now.
    return window != nullptr && GDK_IS_X11_WINDOW(window) && mMapped.count(GDK_WINDOW_XID(window)) != 0;
}

int WindowSystemWatch::OnXEvent(void* xevent, void*, void* self) {
    auto* watch = static_cast<WindowSystemWatch*>(self);
    const XEvent* e = static_cast<const XEvent*>(xevent);
    Display* display = XDisplayOfDefault();
    if (display == nullptr) return GDK_FILTER_CONTINUE;
    const tagATOMS& atoms = Atoms(display);
    switch (e->type) {
        case PropertyNotify: {
            const Atom a = e->xproperty.atom;
            if (a == atoms.wmState || a == atoms.netWmState || a == atoms.netWmDesktop || a == atoms.netCurrentDesktop)
                watch->Notice();
            break;
        }
        case MapNotify:
            // Recorded before the notice, because the callback may ask HasBeenMapped about this
            // very window.
            watch->mMapped.insert(e->xmap.window);
            watch->Notice();
            break;
        case DestroyNotify:
            // The server may give the id to a new window, which must not pass for one already
            // mapped.
            watch->mMapped.erase(e->xdestroywindow.window);
            break;
        case UnmapNotify:
        case ReparentNotify:
            watch->Notice();
            break;
        default:
            break;
    }
    return GDK_FILTER_CONTINUE;
}

void WindowSystemWatch::Notice() {
    // At once, while the toolkit reads the event: what it handles next (a key typed right after
    // a workspace switch) must find the windows' state already told.
    if (mNoticing || !mOnChange) return;
    mNoticing = true;
    mOnChange();
    mNoticing = false;
}

}  // namespace ui
