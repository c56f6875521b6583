#pragma once
// What the X server says of the toolkit's top-level windows: whether the window system keeps one
// out of the user's sight while the program shows it (its frame unmapped, iconified, marked
// hidden, on another workspace), and a watch that hears of the changes that may alter it. Xlib
// stays in this file: its macros clash with the toolkit's names and ours.
#include <functional>
#include <set>

namespace ui {

struct tagWINDOWSYSTEMVIEW {
    bool known;     // the server answered for an X window
    bool viewable;  // mapped, as every ancestor (a window manager's frame) is
    // Iconic, marked hidden, on a workspace other than the current one, or mapped inside an
    // unmapped frame.
    bool hidden;
};

// For the widget (a GtkWidget) of a top-level window; not known without X or a window.
tagWINDOWSYSTEMVIEW ReadWindowSystemView(void* gtkWidget);

// Calls onChange on the interface thread as the toolkit reads an X event that tells of a change
// of the current workspace, of a top-level window's state or workspace, or of a window or a
// followed frame mapped, unmapped or reparented. Without X it never calls.
class WindowSystemWatch {
public:
    explicit WindowSystemWatch(std::function<void()> onChange);
    ~WindowSystemWatch();
    WindowSystemWatch(const WindowSystemWatch&) = delete;
    WindowSystemWatch& operator=(const WindowSystemWatch&) = delete;

    // Also hears of the window manager's frame around the widget's window being mapped or
    // unmapped (a workspace switch hides frames, not the windows inside them).
    void FollowFrame(void* gtkWidget);
    // Whether the server has mapped the widget's window since it was made (as the toolkit has
    // read so far).
    bool HasBeenMapped(void* gtkWidget) const;

    // The toolkit's filter of the X events it reads (self: the watch); it never takes one.
    static int OnXEvent(void* xevent, void* event, void* self);

private:
    void Notice();

    std::function<void()> mOnChange;
    bool mInstalled = false;
    bool mNoticing = false;
    std::set<unsigned long> mMapped;
};

}  // namespace ui
