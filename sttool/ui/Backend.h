#pragma once
// The toolkit under the window layer. One backend serves the process: wx on screen, the fake
// (no display, manual clock) in tests. Windows call it; it calls the windows' handlers.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/win_types.h"

namespace ui {

class Window;

enum eMESSAGEBOX : UINT { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_ICONERROR = 0x10, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40 };
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

class Backend {
public:
    virtual ~Backend();
    virtual void WindowCreated(Window*) {}
    virtual void WindowDestroyed(Window*) {}
    virtual void WindowMoved(Window*) {}
    virtual void WindowTextChanged(Window*) {}
    // The window was given another font (SetFont).
    virtual void WindowFontChanged(Window*) {}
    // An edit control's caret or selection was set by the program.
    virtual void SelectionChanged(Window*) {}
    virtual void WindowShown(Window*, int how) { (void)how; }
    virtual void WindowEnabled(Window*) {}
    virtual void Invalidate(Window* window, bool erase) = 0;
    // An invalidation of the window waits for its paint (false where the backend keeps no count).
    virtual bool IsPaintPending(const Window*) const { return false; }
    virtual bool SetTimer(Window* window, UINT id, UINT milliseconds) = 0;
    virtual bool KillTimer(Window* window, UINT id) = 0;
    virtual void SetFocus(Window* window) = 0;
    virtual Window* GetFocus() = 0;
    virtual void SetCapture(Window*) {}
    virtual void ReleaseCapture(Window*) {}
    virtual int MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type) = 0;
    // The window's shape; the backend owns the region afterwards (null: no shape).
    virtual void SetWindowRegion(Window* window, HRGN region) = 0;
    // Constant opacity 0 (clear) to 255 (opaque).
    virtual void SetOpacity(Window* window, int alpha) = 0;
    virtual void BringToTop(Window*) {}
    // A message was posted to the window of this handle, from any thread.
    virtual void MessagePosted(HWND) {}
    // A drop-down list's items or selection changed.
    virtual void ListChanged(Window*) {}
    // A control's own tip (empty: none).
    virtual void SetToolTip(Window*, const std::wstring& text) { (void)text; }
    // A tip that follows the pointer, at a screen point; empty text hides it.
    virtual void TrackTip(Window*, const std::wstring& text, POINT screen) { (void)text, (void)screen; }
    // A context menu of (command id, text) items at a screen point: the chosen id, 0 for none.
    virtual int TrackPopupMenu(Window* owner, POINT screen, const std::vector<std::pair<int, std::wstring>>& items);
    // Where a top-level window's client area starts on the screen (a frame may lie around it).
    virtual POINT ClientOrigin(const Window* topLevel);
    // The part of the screen that windows may use, of the monitor at a screen point (without a
    // screen: no bounds).
    virtual RECT GetWorkArea(POINT near);
    // How far a shown top-level window's frame reaches past its client area on each side (left,
    // top, right, bottom); zero where no frame is known.
    virtual RECT GetFrameMargins(const Window* topLevel);
    // Runs the window modally until EndModalLoop (or its destruction) and gives the code; a
    // backend without a display returns at once, with the code ended before or IDCANCEL.
    virtual int RunModalLoop(Window* window);
    virtual void EndModalLoop(Window* window, int result);

private:
    std::map<Window*, int> mEndedLoops;
};

// The process's backend: the one set last, else a fake one made on first use.
Backend& GetBackend();
void SetBackend(Backend* backend);

// Message boxes go through the backend unless a test hook answers them.
using MessageBoxHook = std::function<int(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);
int MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace ui
