#pragma once
// What the dialog code expects of a window: a numeric id, children in order, a rectangle in
// the parent's client coordinates, text, font, timers by id, invalidation and redraw control,
// and handlers for paint, timer, keys, focus, size, mouse, commands and destruction. The
// toolkit behind it is a Backend (wx on screen, a fake without a display).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/CQueuedWindowTarget.h"
#include "common/platform/win_types.h"
#include "sttool/ui/Gdi.h"

namespace ui {

// Command notifications the controls send their parent.
constexpr int EN_CHANGE = 0x0300;
constexpr int EN_KILLFOCUS = 0x0200;
constexpr int BN_CLICKED = 0;
constexpr int STN_CLICKED = 0;
// The context menu's "About" item, routed as the system menu's item was.
constexpr int IDM_ABOUTBOX = 16;

enum eSHOW { SW_HIDE = 0, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };

enum eMOUSE_KIND {
    MOUSE_LEFT_DOWN,
    MOUSE_LEFT_UP,
    MOUSE_LEFT_DOUBLE,
    MOUSE_MOVE,
    MOUSE_WHEEL,
    MOUSE_LEAVE,
};

struct MouseEvent {
    eMOUSE_KIND kind;
    int x, y;  // client coordinates
    bool ctrl;
    int wheelDelta;  // 120 per notch, positive away from the user
};

enum eWINDOW_KIND { WINDOW_PLAIN, WINDOW_DIALOG, WINDOW_STATIC, WINDOW_EDIT, WINDOW_BUTTON, WINDOW_POPUP, WINDOW_COMBOBOX };

// A pop-up with a caption is a framed window that the window manager keeps, over its owner (it
// goes and comes with it); its rectangle is its client area's. Style and owner are set before
// Create. A pop-up without one floats above everything, unmanaged.
constexpr DWORD WS_CAPTION = 0x00C00000;

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window (rectangle in the parent's client coordinates); false when it exists.
    bool Create(Window* parent, int id, const RECT& rect, const std::wstring& text, eWINDOW_KIND kind);
    void DestroyWindow();
    bool IsCreated() const { return mCreated; }
    HWND GetSafeHwnd() const { return mCreated ? mTarget->GetHwnd() : nullptr; }
    // The window behind a handle of a live ui window, else null.
    static Window* FromHandle(HWND hwnd);

    int GetDlgCtrlID() const { return mId; }
    eWINDOW_KIND GetKind() const { return mKind; }
    Window* GetParent() const { return mParent; }
    // The first ancestor (or this window) that is a dialog or a pop-up.
    Window* GetTopLevel();
    Window* GetDlgItem(int id) const;
    const std::vector<Window*>& GetChildren() const { return mChildren; }
    // A pop-up's owner: a top-level window whose moves, hiding and minimising the pop-up hears
    // of (OnOwnerPositionChanging). Cleared when either goes.
    void SetOwner(Window* owner);
    Window* GetOwner() const { return mOwner; }

    RECT GetWindowRect() const { return mRect; }
    RECT GetClientRect() const { return RECT{0, 0, mRect.right - mRect.left, mRect.bottom - mRect.top}; }
    // Client point to screen coordinates.
    POINT ClientToScreen(POINT p) const;
    void MoveWindow(const RECT& rect, bool repaint = true);

    const std::wstring& GetWindowText() const { return mText; }
    virtual void SetWindowText(const std::wstring& text);
    void SetFont(HFONT font, bool redraw = true);
    HFONT GetFont() const { return mFont; }
    DWORD GetStyle() const { return mStyle; }
    void SetStyle(DWORD style) { mStyle = style; }

    bool SetTimer(UINT id, UINT milliseconds);
    bool KillTimer(UINT id);
    void Invalidate(bool erase = true);
    // Part of the window waits to be painted (an update region, as GetUpdateRect reports).
    bool HasPendingPaint() const;
    // Freeze and thaw: while off, invalidations wait for the thaw.
    void SetRedraw(bool on);
    bool IsRedrawOn() const { return mRedraw; }
    // SW_MINIMIZE and SW_RESTORE minimise and restore a top-level window; it stays shown.
    void ShowWindow(int how);
    // Shown, as every ancestor is, and not hidden by the window system.
    bool IsWindowVisible() const;
    bool IsShown() const { return mShown; }
    bool IsIconic() const { return mMinimized; }
    // The toolkit (a window manager, the user) showed, hid, minimised, restored or moved this
    // top-level window itself: the layer takes the state over and tells the owned pop-ups.
    void ToolkitChangedState(bool shown, bool minimized);
    // The window system hides this top-level window from the user, or no longer does, though
    // the program keeps it shown (its frame unmapped, another workspace, iconified): it is not
    // visible meanwhile, and the owned pop-ups hear of it.
    void ToolkitHidden(bool hidden);
    bool IsHiddenByToolkit() const { return mHiddenByToolkit; }
    void ToolkitMoved() { TellOwnedWindows(); }
    // A disabled window takes no input; the backend greys it.
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const { return mEnabled; }
    void SetFocus();
    void SetCapture();
    void ReleaseCapture();

    // The handlers. Paint draws the whole client area into the device context.
    virtual void OnPaint(DC& dc);
    virtual void OnTimer(UINT id);
    virtual void OnSize(int cx, int cy);
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    // A typed character, before the control inserts it.
    virtual void OnChar(wchar_t c);
    virtual void OnMouse(const MouseEvent& event);
    virtual void OnDestroy();
    // A child's notification; true when handled.
    virtual bool OnCommand(int id, int code);
    // A posted message (PostMessageW to the handle) on the interface thread.
    virtual void OnMessage(const MSG& msg);
    // The owner was moved, shown, hidden, minimised or restored.
    virtual void OnOwnerPositionChanging();
    // SetFont gave the window another font.
    virtual void OnFontChanged() {}

    // Tells the parent (id, code).
    void NotifyParent(int code);
    // Posted messages waiting for the interface thread, handled in order.
    void DispatchPosted();

private:
    friend class Backend;
    void TellOwnedWindows();
    void ReleaseOwnerLinks();
    std::unique_ptr<CQueuedWindowTarget> mTarget;
    bool mCreated = false;
    Window* mParent = nullptr;
    std::vector<Window*> mChildren;
    int mId = 0;
    eWINDOW_KIND mKind = WINDOW_PLAIN;
    RECT mRect{0, 0, 0, 0};
    std::wstring mText;
    HFONT mFont = nullptr;
    DWORD mStyle = 0;
    bool mRedraw = true;
    bool mPendingInvalidate = false;
    bool mShown = true;
    bool mMinimized = false;
    bool mHiddenByToolkit = false;
    bool mEnabled = true;
    Window* mOwner = nullptr;
    std::vector<Window*> mOwned;

public:
    // The backend's own data for this window.
    void* mNative = nullptr;
};

// The dialog's next control after from (in child order, wrapping) that takes the focus gets it.
// An edit box reached so has its whole text selected.
void MoveFocusToNextControl(Window* dialog, Window* from);

}  // namespace ui
