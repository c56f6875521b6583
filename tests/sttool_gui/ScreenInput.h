#pragma once
// The X server driven as a user and a window manager drive it: keys and the pointer through the
// XTest extension, a window manager (openbox) started and stopped by its process id, workspaces
// switched as a pager asks for it, and what the server says of a window. Each call opens its own
// connection, so it sees what the server holds, not what the toolkit believes. (Xlib stays in
// its own file: its macros clash with names elsewhere.)
#include <sys/types.h>

#include <string>
#include <vector>

// A key pressed and released by its X name ("a", "3", "Home", "Tab", "BackSpace", "Delete"),
// Control held around it when asked; false when the server has no such key or no XTest.
bool PressKey(const std::string& keyName, bool control = false);
// A key pressed and released with Shift held around it (Shift+Left extends a selection).
bool PressShiftedKey(const std::string& keyName);
// ASCII letters and digits typed key by key.
bool TypeKeys(const std::string& text);
// The pointer moved to a screen point; a button (1 left, 3 right) pressed and released there.
bool MovePointer(int x, int y);
bool ClickButton(int button);

struct tagXWINDOWINFO {
    bool found;
    bool viewable;  // mapped, as every ancestor is
    int x, y;       // its top-left on the screen
    int width, height;
};
tagXWINDOWINFO ReadXWindow(unsigned long window);
// The X window of a toolkit widget (a GtkWidget); 0 when it has none.
unsigned long XWindowOf(void* gtkWidget);
// The window manager's frame around a top-level window (its ancestor just below the root); the
// window itself without one.
unsigned long FrameOfXWindow(unsigned long window);
// The windows whose _NET_WM_NAME (or WM_NAME) is the UTF-8 name, top-level ones and those the
// window manager's frames hold.
std::vector<unsigned long> FindXWindowsByName(const std::string& name);
// Requests about a top-level window as a user's tools make them: a new size (a window manager
// takes it over as it does a drag of the border), minimise and activate (asked of the window
// manager), unmap and map (by this other client, as xdotool does).
bool ResizeXWindow(unsigned long window, int width, int height);
// The window manager asked to close the window, as its close box or a taskbar's close does.
bool CloseXWindow(unsigned long window);
bool MinimiseXWindow(unsigned long window);
bool ActivateXWindow(unsigned long window);
bool UnmapXWindow(unsigned long window);
bool MapXWindow(unsigned long window);
// Mapped again by this client though a window manager takes maps over (as it maps its own
// frames): no state of the window changes on the way.
bool MapXWindowPastWindowManager(unsigned long window);

// The window a top-level window is transient for (its WM_TRANSIENT_FOR), 0 when none.
unsigned long TransientForOf(unsigned long window);
// The viewable top-level windows whose _NET_WM_PID is the process's (a window manager's frame
// holds them one level down).
std::vector<unsigned long> FindXWindowsOfProcess(pid_t pid);
// A move asked as a user's tools ask it (a window manager takes it over as it does a drag).
bool MoveXWindow(unsigned long window, int x, int y);
// Destroyed by this other client, as a program that kills windows does.
bool DestroyXWindow(unsigned long window);
// Whether the keyboard focus is on the window or inside it (a toolkit may focus a child of its
// own).
bool HasKeyboardFocus(unsigned long window);
// Pings the program of a top-level window as a window manager does (_NET_WM_PING) and waits for
// its answer: the program has read every event the server sent it before (keys typed, clicks).
// False when no answer came in time.
bool PingXWindow(unsigned long window, int timeoutMs);

// Whether events the X server has sent the toolkit's own connection until now still wait to be
// read (it asks the server first, so that all of them have arrived).
bool ToolkitHasUnreadXEvents();

// The workspace the window manager shows (-1: none is set), and a switch asked as a pager asks.
int CurrentWorkspace();
bool SwitchWorkspace(int number);

// openbox on the display with a private configuration of two workspaces, its files and messages
// in the given folder; stopped (SIGTERM, then SIGKILL) by its process id when it goes.
class WindowManager {
public:
    explicit WindowManager(const std::string& folder);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // It runs and manages the screen (it announced itself on the root window).
    bool Ready() const { return mReady; }
    void Stop();

private:
    pid_t mPid = -1;
    bool mReady = false;
};
