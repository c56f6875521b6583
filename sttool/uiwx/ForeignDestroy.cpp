#include "sttool/uiwx/ForeignDestroy.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

#include <set>
#include <vector>

namespace ui {

namespace {

using Reaction = std::function<void()>;

gboolean OnDestroyEvent(GtkWidget*, GdkEvent*, gpointer data) {
    (*static_cast<Reaction*>(data))();
    // Handled: GTK would otherwise destroy the widget that the toolkit object still owns.
    return TRUE;
}

void FreeReaction(gpointer data, GClosure*) { delete static_cast<Reaction*>(data); }

// A window destroyed by another client is gone at the server before the toolkit reads of it: the
// same request first takes the focus and the pointer out of it and unmaps it, and the toolkit
// reads those events first. Handlers of them (a box checked as it loses the focus, a cursor
// reset as the pointer leaves) would ask the server things of a window it no longer has, which
// the toolkit takes as a fatal error. So when such an event comes, the events the server has sent
// are looked through first; while the destroy of the event's top-level window waits among them,
// the window's events go unread, and the toolkit hears of the destroy next.
// What the program asked before it could know (a paint under way) fails at the server; such an
// error, about a window or what was drawn for it, is let go once the destroy shows that the
// request came after it; every other error stays fatal, as the toolkit makes it.
class DestroyLookahead {
public:
    static void Install() {
        static DestroyLookahead* const installed = [] {
            auto* lookahead = new DestroyLookahead;
            gdk_window_add_filter(nullptr, &DestroyLookahead::Filter, lookahead);
            if (lookahead->mDisplay != nullptr) sToolkitHandler = XSetErrorHandler(&DestroyLookahead::OnError);
            sSelf = lookahead;
            return lookahead;
        }();
        (void)installed;
    }

private:
    DestroyLookahead() {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
        mDisplay = gdk_x11_display_get_xdisplay(display);
        int event = 0, error = 0;
        if (XQueryExtension(mDisplay, "XInputExtension", &mInputOpcode, &event, &error) == 0) mInputOpcode = -1;
    }

    // Errors a request meets when the window it draws to or asks about is gone: the window, the
    // pixmap or graphics made for it, an extension's picture of them.
    static bool IsGoneResourceError(int code) {
        return code == BadWindow || code == BadDrawable || code == BadPixmap || code == BadGC || code == BadMatch ||
               code >= 128;
    }

    // Called by Xlib as it reads the error, perhaps before the toolkit has read the destroy that
    // came before it: judged once the events already read are handled. Xlib has one handler for
    // every connection of the process: another connection's errors are its own owner's, passed on
    // with that connection as they came.
    static int OnError(Display* display, XErrorEvent* error) {
        if (sSelf == nullptr || display != sSelf->mDisplay || !IsGoneResourceError(error->error_code))
            return sToolkitHandler != nullptr ? sToolkitHandler(display, error) : 0;
        sSelf->mPending.push_back(*error);
        if (sSelf->mPending.size() == 1) g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &DestroyLookahead::JudgeErrors, sSelf, nullptr);
        return 0;
    }

    static gboolean JudgeErrors(gpointer self) {
        auto* lookahead = static_cast<DestroyLookahead*>(self);
        std::vector<XErrorEvent> pending;
        pending.swap(lookahead->mPending);
        for (XErrorEvent& error : pending) {
            const bool afterDestroy = lookahead->mDestroyed && static_cast<long>(error.serial - lookahead->mDestroySerial) > 0;
            if (!afterDestroy && sToolkitHandler != nullptr) sToolkitHandler(lookahead->mDisplay, &error);
        }
        return G_SOURCE_REMOVE;
    }

    struct tagSEEN {
        ::Window wanted;
        bool found;
    };

    // Looks at every queued event and takes none.
    static Bool SeeDestroy(Display*, XEvent* event, XPointer arg) {
        auto* seen = reinterpret_cast<tagSEEN*>(arg);
        if (event->type == DestroyNotify && event->xdestroywindow.window == seen->wanted) seen->found = true;
        return False;
    }

    // The window an event is for, and whether a destroy of its top-level may have caused it.
    ::Window WindowOf(const XEvent* e, bool* fromDestroy) const {
        *fromDestroy = e->type == UnmapNotify || e->type == FocusOut || e->type == LeaveNotify;
        if (e->type != GenericEvent) return e->xany.window;
        const XGenericEventCookie& cookie = e->xcookie;
        if (cookie.extension != mInputOpcode || cookie.data == nullptr) return 0;
        switch (cookie.evtype) {
            case XI_Leave:
            case XI_FocusOut:
                *fromDestroy = true;
                return static_cast<const XIEnterEvent*>(cookie.data)->event;
            case XI_Enter:
            case XI_FocusIn:
                return static_cast<const XIEnterEvent*>(cookie.data)->event;
            case XI_Motion:
            case XI_ButtonPress:
            case XI_ButtonRelease:
            case XI_KeyPress:
            case XI_KeyRelease:
                return static_cast<const XIDeviceEvent*>(cookie.data)->event;
            default:
                return 0;
        }
    }

    GdkFilterReturn Look(const XEvent* e) {
        bool fromDestroy = false;
        const ::Window window = WindowOf(e, &fromDestroy);
        GdkDisplay* gdkDisplay = gdk_display_get_default();
        GdkWindow* found = window != 0 && gdkDisplay != nullptr ? gdk_x11_window_lookup_for_display(gdkDisplay, window) : nullptr;
        GdkWindow* top = found != nullptr ? gdk_window_get_toplevel(found) : nullptr;
        if (top == nullptr || gdk_window_is_destroyed(top)) return GDK_FILTER_CONTINUE;
        const ::Window topId = GDK_WINDOW_XID(top);
        if (e->type == DestroyNotify) {
            if (e->xdestroywindow.window == topId) {
                mGoing.erase(topId);
                // The last request the server had taken when the window went.
                if (!mDestroyed || static_cast<long>(e->xany.serial - mDestroySerial) < 0) mDestroySerial = e->xany.serial;
                mDestroyed = true;
            }
            return GDK_FILTER_CONTINUE;
        }
        if (mGoing.count(topId) != 0) return GDK_FILTER_REMOVE;
        if (!fromDestroy) return GDK_FILTER_CONTINUE;
        // A round trip: whatever the server sent before now is queued to be looked at.
        Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
        XSync(display, False);
        tagSEEN seen{topId, false};
        XEvent unused{};
        XCheckIfEvent(display, &unused, &SeeDestroy, reinterpret_cast<XPointer>(&seen));
        if (!seen.found) return GDK_FILTER_CONTINUE;
        mGoing.insert(topId);
        return GDK_FILTER_REMOVE;
    }

    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
        return static_cast<DestroyLookahead*>(self)->Look(static_cast<const XEvent*>(xevent));
    }

    static inline XErrorHandler sToolkitHandler = nullptr;
    static inline DestroyLookahead* sSelf = nullptr;
    Display* mDisplay = nullptr;
    int mInputOpcode = -1;
    // Top-level windows whose destroy is queued, not yet read by the toolkit.
    std::set<::Window> mGoing;
    // A top-level window destroyed by another client has been read, and the earliest such one's
    // last request taken before it went.
    bool mDestroyed = false;
    unsigned long mDestroySerial = 0;
    std::vector<XErrorEvent> mPending;
};

}  // namespace

void OnDestroyedByOthers(wxTopLevelWindow* top, std::function<void()> then) {
    DestroyLookahead::Install();
    g_signal_connect_data(top->GetHandle(), "destroy-event", G_CALLBACK(OnDestroyEvent), new Reaction(std::move(then)),
                          &FreeReaction, static_cast<GConnectFlags>(0));
}

}  // namespace ui
