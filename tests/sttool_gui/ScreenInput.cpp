/*
 * Drives and inspects windows on an X display from outside the toolkit: it injects key and pointer
 * input, reads window state, and sends requests to windows or to the window manager. Most
 * functions open a connection of their own and close it before returning, so a step has reached
 * the server when the next one starts; two helpers use the toolkit's connection instead. A failure
 * to connect shows as false, 0, -1 or an empty result. A true result from a request means it was
 * sent, not that the window manager or the program has acted on it. WindowManager runs an openbox
 * process for the tests and waits until it answers requests.
 */
#include "ScreenInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

// POSIX leaves it to the program to declare this; WindowManager builds the child's environment
// from it.
extern char** environ;

namespace {

// One connection per step, closed after the server has taken the requests.
class Connection {
public:
    // A null name means the display from the DISPLAY variable. The result is null when no server
    // answers, so users check get() or HasXTest() first.
    Connection() : mDisplay(XOpenDisplay(nullptr)) {}
    ~Connection() {
        if (mDisplay != nullptr) {
            // Waits until the server has processed the requests, so input sent in one call comes
            // before whatever the next call sends on a new connection.
            XSync(mDisplay, False);
            XCloseDisplay(mDisplay);
        }
    }
    // A copy would close the same display twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* get() const { return mDisplay; }
    // Also false without a connection, so input functions need only this one check.
    bool HasXTest() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return mDisplay != nullptr && XTestQueryExtension(mDisplay, &event, &error, &major, &minor) != 0;
    }

private:
    Display* mDisplay;
};

// Asks done() at least once, even with a timeout of 0, and again after the last sleep, so a
// condition met during that sleep still counts. The timeout does not interrupt done() itself.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Reads up to 16 items of a 32-bit property, whatever its type, so it serves for window ids as
// well as numbers. An absent property or another format gives an empty vector.
std::vector<unsigned long> ReadCardinals(Display* display, ::Window window, const char* name) {
    std::vector<unsigned long> items;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 16, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib delivers 32-bit items as an array of long, which is 8 bytes per item on 64-bit
        // Linux. Reading them as 32-bit integers would take the padding for values.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    // Freed outside the check, because data may have been returned even when its format was not
    // the wanted one.
    if (data != nullptr) XFree(data);
    return items;
}

// Prefers the UTF-8 name and falls back to the older WM_NAME when that is absent or empty. The
// length is counted in 4-byte units, so at most 4096 bytes of the name are read.
std::string WindowName(Display* display, ::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        name.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    if (!name.empty()) return name;
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
        name = plain;
        XFree(plain);
    }
    return name;
}

void CollectByName(Display* display, ::Window window, const std::string& name, int depth,
                   std::vector<unsigned long>* found) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
        // A match is still searched below, so a frame that carries its client's name yields both
        // windows, the frame first.
        if (WindowName(display, children[i]) == name) found->push_back(children[i]);
        // Clients sit one or two levels down inside a window manager's frame.
        if (depth < 3) CollectByName(display, children[i], name, depth + 1, found);
    }
    if (children != nullptr) XFree(children);
}

}  // namespace

// Takes a keysym name such as "a" or "Return". Only the key itself is pressed, without the
// modifier a symbol may need: "A" has the same key code as "a" and types a small letter.
// PressShiftedKey adds the Shift.
bool PressKey(const std::string& keyName, bool control) {
    Connection x;
    if (!x.HasXTest()) return false;
    const KeySym symbol = XStringToKeysym(keyName.c_str());
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(x.get(), symbol) : 0;
    const KeyCode ctrl = XKeysymToKeycode(x.get(), XK_Control_L);
    // Both codes are checked before the first event is sent, so a failure cannot leave Control
    // held down.
    if (code == 0 || (control && ctrl == 0)) return false;
    if (control) XTestFakeKeyEvent(x.get(), ctrl, True, CurrentTime);
    XTestFakeKeyEvent(x.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(x.get(), code, False, CurrentTime);
    // The modifier is released last; otherwise the key would arrive without it, and a Control left
    // down would affect later input.
    if (control) XTestFakeKeyEvent(x.get(), ctrl, False, CurrentTime);
    return true;
}

// Shift encloses the key press, so "a" gives a capital letter on a usual layout. As in PressKey,
// nothing is sent unless both key codes are known.
bool PressShiftedKey(const std::string& keyName) {
    Connection x;
    if (!x.HasXTest()) return false;
    const KeySym symbol = XStringToKeysym(keyName.c_str());
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(x.get(), symbol) : 0;
    const KeyCode shift = XKeysymToKeycode(x.get(), XK_Shift_L);
    if (code == 0 || shift == 0) return false;
    XTestFakeKeyEvent(x.get(), shift, True, CurrentTime);
    XTestFakeKeyEvent(x.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(x.get(), code, False, CurrentTime);
    XTestFakeKeyEvent(x.get(), shift, False, CurrentTime);
    return true;
}

// Each character is used as a keysym name, which fits letters and digits. A blank or a full stop
// has a longer name ("space", "period") and ends the typing with false; the characters before it
// have already been sent.
bool TypeKeys(const std::string& text) {
    for (char c : text)
        if (!PressKey(std::string(1, c))) return false;
    return true;
}

// The coordinates are absolute on the default screen, not relative to a window.
bool MovePointer(int x, int y) {
    Connection c;
    if (!c.HasXTest()) return false;
    XTestFakeMotionEvent(c.get(), DefaultScreen(c.get()), x, y, CurrentTime);
    return true;
}

// Clicks wherever the pointer is, so MovePointer comes first. Buttons follow the X numbering: 1
// left, 2 middle, 3 right.
bool ClickButton(int button) {
    Connection c;
    if (!c.HasXTest()) return false;
    XTestFakeButtonEvent(c.get(), static_cast<unsigned int>(button), True, CurrentTime);
    XTestFakeButtonEvent(c.get(), static_cast<unsigned int>(button), False, CurrentTime);
    return true;
}

// A window that can't be read gives the initial value, with both flags false and zeros. The
// position is that of the window's own corner, not of the frame around it.
tagXWINDOWINFO ReadXWindow(unsigned long window) {
    tagXWINDOWINFO info{false, false, 0, 0, 0, 0};
    Connection c;
    if (c.get() == nullptr || window == 0) return info;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(c.get(), window, &attributes) == 0) return info;
    ::Window child = 0;
    int x = 0, y = 0;
    // The attributes give x and y relative to the parent, which is the frame under a window
    // manager. Translating the corner to the root gives the screen position: a client at 4,24 in a
    // frame at 100,100 is at 104,124.
    XTranslateCoordinates(c.get(), window, attributes.root, 0, 0, &x, &y, &child);
    // IsViewable also requires the ancestors to be mapped, so a mapped window inside an unmapped
    // frame does not count as visible.
    info = tagXWINDOWINFO{true, attributes.map_state == IsViewable, x, y, attributes.width, attributes.height};
    return info;
}

unsigned long XWindowOf(void* gtkWidget) {
    GdkWindow* window = gtkWidget != nullptr ? gtk_widget_get_window(static_cast<GtkWidget*>(gtkWidget)) : nullptr;
    // A widget has no GDK window until it is realised, and on another display system there is no X
    // id; both give 0.
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return 0;
    // What the toolkit asked for reaches the server before anyone asks the server.
    gdk_display_flush(gdk_window_get_display(window));
    return GDK_WINDOW_XID(window);
}

// Climbs from parent to parent until the next one is the root. A window without a frame is its own
// result. The 16 levels only bound the loop; a deeper window gives 0.
unsigned long FrameOfXWindow(unsigned long window) {
    Connection c;
    if (c.get() == nullptr || window == 0) return 0;
    ::Window at = window;
    for (int depth = 0; depth < 16; ++depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(c.get(), at, &root, &parent, &children, &count) == 0) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return at;
        at = parent;
    }
    return 0;
}

std::vector<unsigned long> FindXWindowsByName(const std::string& name) {
    std::vector<unsigned long> found;
    Connection c;
    if (c.get() != nullptr) CollectByName(c.get(), DefaultRootWindow(c.get()), name, 0, &found);
    return found;
}

// Gives the window this one names as its owner, or 0 when it carries no such hint.
unsigned long TransientForOf(unsigned long window) {
    Connection c;
    ::Window owner = 0;
    if (c.get() == nullptr || XGetTransientForHint(c.get(), window, &owner) == 0) return 0;
    return owner;
}

// Finds the topmost visible windows that name the process in _NET_WM_PID, looking at most three
// levels below the root. It depends on the program setting that property.
std::vector<unsigned long> FindXWindowsOfProcess(pid_t pid) {
    std::vector<unsigned long> found;
    Connection c;
    if (c.get() == nullptr) return found;
    std::function<void(::Window, int)> visit = [&](::Window window, int depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(c.get(), window, &root, &parent, &children, &count) == 0) return;
        for (unsigned int i = 0; i < count; ++i) {
            const std::vector<unsigned long> owner = ReadCardinals(c.get(), children[i], "_NET_WM_PID");
            XWindowAttributes attributes{};
            // A match is not searched further, so a program's inner windows are not listed beside
            // it. A window of the process that is not visible is searched like a foreign one.
            if (!owner.empty() && owner[0] == static_cast<unsigned long>(pid) &&
                XGetWindowAttributes(c.get(), children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found.push_back(children[i]);
            else if (depth < 2)
                visit(children[i], depth + 1);
        }
        if (children != nullptr) XFree(children);
    };
    visit(DefaultRootWindow(c.get()), 0);
    return found;
}

// A managed top-level window's request is redirected to the window manager, which may choose
// another position; read the result back with ReadXWindow.
bool MoveXWindow(unsigned long window, int x, int y) {
    Connection c;
    if (c.get() == nullptr) return false;
    XMoveWindow(c.get(), window, x, y);
    return true;
}

// The window disappears without its program being asked, unlike with CloseXWindow.
bool DestroyXWindow(unsigned long window) {
    Connection c;
    if (c.get() == nullptr) return false;
    XDestroyWindow(c.get(), window);
    return true;
}

// True when the window or something inside it has the focus: toolkits often give it to an inner
// window, so the search climbs from there towards the root.
bool HasKeyboardFocus(unsigned long window) {
    Connection c;
    if (c.get() == nullptr) return false;
    ::Window at = 0;
    int revert = 0;
    XGetInputFocus(c.get(), &at, &revert);
    // None and PointerRoot are special values and not windows, so they must not be queried. The
    // root's parent is None, which ends the climb.
    for (int depth = 0; depth < 16 && at != None && at != PointerRoot; ++depth) {
        if (at == window) return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(c.get(), at, &root, &parent, &children, &count) == 0) return false;
        if (children != nullptr) XFree(children);
        at = parent;
    }
    return false;
}

// Asks the window's program for a sign of life with _NET_WM_PING, which a responsive program
// answers by sending the message back to the root. False means no answer came within the time.
bool PingXWindow(unsigned long window, int timeoutMs) {
    Connection c;
    if (c.get() == nullptr) return false;
    Display* display = c.get();
    const ::Window root = DefaultRootWindow(display);
    // The answer is sent to the root window, where anyone may listen for it.
    XSelectInput(display, root, SubstructureNotifyMask);
    static long serial = 0;
    // A new number for each call (0x5A000001, then 0x5A000002) keeps a late answer to an earlier
    // ping from counting for this one.
    const long mark = 0x5A000000L + ++serial;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False), ping = XInternAtom(display, "_NET_WM_PING", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = protocols;
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(ping);
    request.xclient.data.l[1] = mark;
    request.xclient.data.l[2] = static_cast<long>(window);
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &request);
    XFlush(display);
    return WaitUntil(
        [&] {
            XEvent answer{};
            // Takes the client messages already received without blocking; those that are not the
            // awaited answer are dropped, and WaitUntil comes back for more.
            while (XCheckTypedWindowEvent(display, root, ClientMessage, &answer))
                if (answer.xclient.message_type == protocols && answer.xclient.data.l[0] == static_cast<long>(ping) &&
                    answer.xclient.data.l[1] == mark)
                    return true;
            return false;
        },
        timeoutMs);
}

// Both sizes must be at least 1, as X refuses a zero width or height.
bool ResizeXWindow(unsigned long window, int width, int height) {
    Connection c;
    if (c.get() == nullptr) return false;
    XResizeWindow(c.get(), window, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    return true;
}

namespace {
// A client message to the root window for the window manager (source 2: a pager or a user's tool).
bool AskWindowManager(unsigned long window, const char* message, long first, long second) {
    Connection c;
    if (c.get() == nullptr) return false;
    const ::Window root = DefaultRootWindow(c.get());
    XEvent request{};
    request.xclient.type = ClientMessage;
    // Requests that concern no single window, such as switching the workspace, pass 0 and name the
    // root.
    request.xclient.window = window != 0 ? window : root;
    request.xclient.message_type = XInternAtom(c.get(), message, False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = first;
    request.xclient.data.l[1] = second;
    // The window manager listens on the root with these masks, so the message reaches it and not
    // the window named inside. True says only that the event was sent.
    return XSendEvent(c.get(), root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request) != 0;
}
}  // namespace

bool MinimiseXWindow(unsigned long window) { return AskWindowManager(window, "WM_CHANGE_STATE", IconicState, 0); }

// The time comes first and the source second here, the reverse of _NET_ACTIVE_WINDOW below. The
// window manager passes the request on, so the program goes through its usual closing.
bool CloseXWindow(unsigned long window) { return AskWindowManager(window, "_NET_CLOSE_WINDOW", CurrentTime, 2); }

bool ActivateXWindow(unsigned long window) { return AskWindowManager(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime); }

// Hides the window directly on the server, without a request to the window manager or the toolkit.
bool UnmapXWindow(unsigned long window) {
    Connection c;
    if (c.get() == nullptr) return false;
    XUnmapWindow(c.get(), window);
    return true;
}

// For a managed top-level window the map request goes through the window manager;
// MapXWindowPastWindowManager is the way round that.
bool MapXWindow(unsigned long window) {
    Connection c;
    if (c.get() == nullptr) return false;
    XMapWindow(c.get(), window);
    return true;
}

bool MapXWindowPastWindowManager(unsigned long window) {
    Connection c;
    if (c.get() == nullptr) return false;
    // For this one request the window manager does not take the map over.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(c.get(), window, CWOverrideRedirect, &attributes);
    XMapWindow(c.get(), window);
    attributes.override_redirect = False;
    // Set back after mapping, so that later requests go to the window manager again. The server
    // handles one connection's requests in order, so the map has already happened under the
    // changed attribute.
    XChangeWindowAttributes(c.get(), window, CWOverrideRedirect, &attributes);
    return true;
}

// Looks in both places where an event can wait: Xlib's queue and the toolkit's own queue of
// translated events. It works on the toolkit's connection, because events are delivered per
// connection.
bool ToolkitHasUnreadXEvents() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
    // The round trip brings in the events the server has already sent; without it the check could
    // miss some still on their way.
    gdk_display_sync(display);
    if (XPending(gdk_x11_display_get_xdisplay(display)) > 0) return true;
    GdkEvent* queued = gdk_display_peek_event(display);
    if (queued == nullptr) return false;
    // Peeking returns a copy and leaves the event in the queue, so only the copy is freed.
    gdk_event_free(queued);
    return true;
}

// Counts from 0; -1 means there is no connection or no workspace number on the root.
int CurrentWorkspace() {
    Connection c;
    if (c.get() == nullptr) return -1;
    const std::vector<unsigned long> current = ReadCardinals(c.get(), DefaultRootWindow(c.get()), "_NET_CURRENT_DESKTOP");
    return current.empty() ? -1 : static_cast<int>(current[0]);
}

// Counts from 0 like CurrentWorkspace, so the two workspaces configured below are 0 and 1.
bool SwitchWorkspace(int number) { return AskWindowManager(0, "_NET_CURRENT_DESKTOP", number, CurrentTime); }

// Writes a configuration into the folder, which must exist, starts openbox with it and blocks for
// up to about 20 s until it is usable. Failure is not thrown: mReady stays false.
WindowManager::WindowManager(const std::string& folder) {
    const std::string config = folder + "/rc.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openbox reads it.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                             "  <desktops><number>2</number><firstdesk>1</firstdesk></desktops>\n"
                             "  <focus><focusNew>yes</focusNew></focus>\n"
                             "</openbox_config>\n";
    // Its own settings, cache and session files stay in the folder.
    std::vector<std::string> env;
    // The inherited values of these four variables are left out first, so that the child does not
    // get the same name twice.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("XDG_CACHE_HOME=", 0) != 0 &&
            entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("HOME=", 0) != 0)
            env.push_back(entry);
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"})
        env.push_back(std::string(name) + "=" + folder);
    std::vector<char*> envp;
    // The pointers refer into the strings of env, so they are taken only once the list is
    // complete: a later push_back could move the strings. The same holds for words and argv.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {"openbox", "--sm-disable", "--config-file", config};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string log = folder + "/openbox.log";
    // Ready once it has announced itself on the root window (a check window of its own that
    // names itself: the root may still name the one of a manager that ended) and set up its
    // workspaces.
    const auto announced = [] {
        Connection c;
        if (c.get() == nullptr) return false;
        const ::Window root = DefaultRootWindow(c.get());
        const std::vector<unsigned long> check = ReadCardinals(c.get(), root, "_NET_SUPPORTING_WM_CHECK");
        if (check.empty() || ReadCardinals(c.get(), root, "_NET_CURRENT_DESKTOP").empty()) return false;
        XWindowAttributes attributes{};
        // The window named on the root may belong to a manager that has ended, and Xlib's default
        // handler would end the process on such an error. The handler is process-wide, so it is
        // replaced only for these queries, and the XSync below brings in late errors before the
        // old one returns.
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const bool alive = XGetWindowAttributes(c.get(), check[0], &attributes) != 0 &&
                           ReadCardinals(c.get(), check[0], "_NET_SUPPORTING_WM_CHECK") == check;
        XSync(c.get(), False);
        XSetErrorHandler(previous);
        return alive;
    };
    // Announced is not yet listening: a manager that ended leaves its workspace numbers on the
    // root, and the new one names itself there before its event loop runs. A toolkit showing its
    // first window asks the manager for the frame's size and shows the window only on the answer
    // (wx waits for it without end once a manager has answered before), so the manager is ready
    // once it has answered that same request for a window of ours.
    Connection probe;
    ::Window asking = 0;
    if (probe.get() != nullptr) {
        XSetWindowAttributes attributes{};
        // The answer arrives as a property set on this window, so property changes have to be
        // selected. The window is never shown, and it lives as long as the probe connection, which
        // stays open through the restarts.
        attributes.event_mask = PropertyChangeMask;
        asking = XCreateWindow(probe.get(), DefaultRootWindow(probe.get()), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                               CopyFromParent, CWEventMask, &attributes);
    }
    // Every poll sends the request again, as a manager not yet listening may have missed the
    // earlier one. The answer may come after this poll and is then found by the next.
    const auto answers = [&] {
        if (asking == 0) return false;
        Display* display = probe.get();
        const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = asking;
        request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &request);
        XSync(display, False);
        XEvent change{};
        while (XCheckTypedWindowEvent(display, asking, PropertyNotify, &change))
            if (change.xproperty.atom == extents && change.xproperty.state == PropertyNewValue) return true;
        return false;
    };
    // Started again when it ended before it was ready: a server just started may refuse the
    // first connections on a loaded machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!mReady && std::chrono::steady_clock::now() < end) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output is appended, so the log keeps what earlier attempts wrote; the next line sends
        // the error output to the same place.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, "/usr/bin/openbox", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // A start that fails outright, for example because the program is not installed, is not
        // tried again.
        if (rc != 0) return;
        mPid = pid;
        bool ended = false;
        // The restarts share one deadline: when the first attempt ended after 3 s, the next has at
        // most 17 s.
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        mReady = WaitUntil(
            [&] {
                int status = 0;
                // With WNOHANG the result is 0 while the child runs. Once it returns the id, the
                // child is reaped and its id may be used again, so that must be remembered here.
                ended = waitpid(mPid, &status, WNOHANG) == mPid;
                // An ended child stops the waiting as well, which is why the result counts as
                // ready only together with !ended.
                return ended || (announced() && answers());
            },
            std::max(0, left)) &&
                 !ended;
        if (ended) {
            // Keeps Stop from signalling an id that is no longer ours. A child that runs but never
            // became ready keeps its id, so Stop can still end it.
            mPid = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

WindowManager::~WindowManager() { Stop(); }

// Can be called more than once, and the destructor calls it too. The first check also keeps kill
// from getting 0 or -1, which address whole groups of processes.
void WindowManager::Stop() {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    int status = 0;
    // The child gets 10 s to end on its own, then it is killed. It is reaped on both paths, so no
    // zombie process stays behind.
    if (!WaitUntil([&] { return waitpid(mPid, &status, WNOHANG) == mPid; }, 10000)) {
        kill(mPid, SIGKILL);
        waitpid(mPid, &status, 0);
    }
    mPid = -1;
    mReady = false;
}
