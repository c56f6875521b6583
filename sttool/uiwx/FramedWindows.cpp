#include "sttool/uiwx/FramedWindows.h"

#include <gtk/gtk.h>
#include <wx/frame.h>

#include <algorithm>

namespace ui {

wxTopLevelWindow* MakeFramedPopup(wxWindow* owner, const wxString& title, wxPoint at, wxSize clientSize) {
    // A frame floating on its owner (transient for it) rather than a dialog: window managers
    // centre a dialog on its owner wherever the program asked it to go.
    auto* framed = new wxFrame(owner != nullptr ? wxGetTopLevelParent(owner) : nullptr, wxID_ANY, title, at, wxDefaultSize,
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR);
    framed->SetBackgroundStyle(wxBG_STYLE_PAINT);
    framed->SetClientSize(std::max(1, clientSize.x), std::max(1, clientSize.y));
    // Static gravity: the window manager puts the frame around the client area where it was
    // asked to be, instead of putting the frame's corner there.
    gtk_window_set_gravity(GTK_WINDOW(framed->GetHandle()), GDK_GRAVITY_STATIC);
    return framed;
}

void MoveFramedPopup(wxTopLevelWindow* framed, wxPoint at) {
    gtk_window_move(GTK_WINDOW(framed->GetHandle()), at.x, at.y);
}

RECT WorkAreaAt(POINT near) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_monitor_at_point(display, near.x, near.y) : nullptr;
    if (monitor == nullptr) {
        constexpr int32_t kFar = 1 << 28;
        return RECT{-kFar, -kFar, kFar, kFar};
    }
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return RECT{area.x, area.y, area.x + area.width, area.y + area.height};
}

RECT FrameMarginsOf(wxWindow* top) {
    GdkWindow* window = top != nullptr ? gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle())) : nullptr;
    if (window == nullptr || !gdk_window_is_viewable(window)) return RECT{0, 0, 0, 0};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    const int right = x + gdk_window_get_width(window), bottom = y + gdk_window_get_height(window);
    return RECT{std::max(0, x - frame.x), std::max(0, y - frame.y), std::max(0, frame.x + frame.width - right),
                std::max(0, frame.y + frame.height - bottom)};
}

}  // namespace ui
