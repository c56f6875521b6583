#pragma once
// A top-level window that another program destroys (a window killer, a session tool calling
// XDestroyWindow): the toolkit would tear its widget down under the program's feet. Instead the
// program hears of it and lets the window go its own way, as after a close.
#include <functional>

class wxTopLevelWindow;

namespace ui {

// Calls then() on the interface thread when the window's X window is destroyed by someone else;
// the toolkit's window object stays (with no X window) until the program destroys it. The events
// the destroy itself brings before it (focus and pointer taken out, the window unmapped) are not
// handled: their handlers would ask the server things of a window it no longer has.
void OnDestroyedByOthers(wxTopLevelWindow* top, std::function<void()> then);

}  // namespace ui
