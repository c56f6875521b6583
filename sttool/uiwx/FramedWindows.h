#pragma once
// Framed windows of the program's own, kept by the window manager, and the screen they must fit
// in: the usable area of a monitor, and how far a window's frame reaches past its client area.
#include <wx/toplevel.h>

#include "common/platform/win_types.h"

namespace ui {

// A window with a title bar and a close box, transient for the owner (the window manager hides,
// minimises and moves it to other workspaces along with the owner). Its position is its client
// area's, with or without a frame around it.
wxTopLevelWindow* MakeFramedPopup(wxWindow* owner, const wxString& title, wxPoint at, wxSize clientSize);

// Moves a shown one (its client area) to a screen point, asking the window manager.
void MoveFramedPopup(wxTopLevelWindow* framed, wxPoint at);

// The work area (screen without panels) of the monitor at a screen point.
RECT WorkAreaAt(POINT near);

// Left, top, right and bottom widths of the frame around a shown top-level window's client
// area; zero where it has none (no window manager) or is not shown yet.
RECT FrameMarginsOf(wxWindow* top);

}  // namespace ui
