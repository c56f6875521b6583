#pragma once
// The window layer on screen: wxWidgets (GTK 3). Edits, buttons and labels are native
// controls; windows that draw themselves paint into our pixels, which are blitted in one copy;
// a pop-up is an override-redirect window (always on top, never activated) shaped by its
// region, or with a caption a framed dialog transient for its owner. Everything runs on the
// thread that opened the toolkit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sttool/ui/Backend.h"

class wxWindow;
class wxTopLevelWindow;
class wxTimer;
class wxEventLoopBase;

namespace ui {

class LayerPixels;
class WindowSystemWatch;

// It must outlive the windows made while it is the process's backend (its toolkit windows call
// back into it).
class WxBackend : public Backend {
public:
    WxBackend();
    ~WxBackend() override;
    WxBackend(const WxBackend&) = delete;
    WxBackend& operator=(const WxBackend&) = delete;

    // Starts the toolkit once for the process; false when there is no display.
    static bool OpenToolkit();
    // Ends the toolkit (after every window is gone).
    static void CloseToolkit();

    // Handles the toolkit's events until done() holds or the time is up; done() is the result.
    bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    void RunFor(uint32_t milliseconds);

    // The toolkit window that shows a layer window, null when none.
    wxWindow* GetNative(const Window* window) const;
    // The layer window a toolkit window shows, null when none.
    Window* GetLayer(const wxWindow* native) const;
    HRGN GetWindowRegion(Window* window) const;
    int GetOpacity(Window* window) const;
    std::wstring GetTrackingTip(Window* window) const;

    void WindowCreated(Window* window) override;
    void WindowDestroyed(Window* window) override;
    void WindowMoved(Window* window) override;
    void WindowTextChanged(Window* window) override;
    void WindowFontChanged(Window* window) override;
    void SelectionChanged(Window* window) override;
    void WindowShown(Window* window, int how) override;
    void WindowEnabled(Window* window) override;
    void ListChanged(Window* window) override;
    void Invalidate(Window* window, bool erase) override;
    bool IsPaintPending(const Window* window) const override;
    bool SetTimer(Window* window, UINT id, UINT milliseconds) override;
    bool KillTimer(Window* window, UINT id) override;
    void SetFocus(Window* window) override;
    Window* GetFocus() override { return mFocus; }
    void SetCapture(Window* window) override;
    void ReleaseCapture(Window* window) override;
    int MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type) override;
    void SetWindowRegion(Window* window, HRGN region) override;
    void SetOpacity(Window* window, int alpha) override;
    void BringToTop(Window* window) override;
    void MessagePosted(HWND hwnd) override;
    void SetToolTip(Window* window, const std::wstring& text) override;
    void TrackTip(Window* window, const std::wstring& text, POINT screen) override;
    int TrackPopupMenu(Window* owner, POINT screen, const std::vector<std::pair<int, std::wstring>>& items) override;
    POINT ClientOrigin(const Window* topLevel) override;
    RECT GetWorkArea(POINT near) override;
    RECT GetFrameMargins(const Window* topLevel) override;
    int RunModalLoop(Window* window) override;
    void EndModalLoop(Window* window, int result) override;

    // Called by the toolkit windows' event handlers.
    void NativeFocusGained(Window* window);
    void NativeFocusLost(Window* window, wxWindow* next);
    void NativeResized(Window* window, int width, int height);
    void TimerFired(Window* window, UINT id);
    // Reads from the X server whether the window system hides each top-level window, and tells
    // the layer of every change.
    void CheckWindowSystem();

private:
    class Tip;
    void MoveFocus(Window* window);
    void ApplyGeometry(Window* window);
    bool IsSyncing(const Window* window) const;
    void ReleaseRegion(Window* window);
    // The close box asks the layer window's Cancel.
    void BindCloseBox(wxTopLevelWindow* top);

    std::map<const Window*, wxWindow*> mNative;
    std::map<const wxWindow*, Window*> mLayer;
    std::map<std::pair<Window*, UINT>, std::unique_ptr<wxTimer>> mTimers;
    // Killed timers live until no timer handler runs (a handler may kill its own timer).
    std::vector<std::unique_ptr<wxTimer>> mRetiredTimers;
    std::map<Window*, HRGN> mRegions;
    std::map<Window*, int> mOpacity;
    // What each self-drawn window showed last.
    std::map<const Window*, std::unique_ptr<LayerPixels>> mPixels;
    // The loops of windows run modally, innermost last; the first end asked for counts.
    struct ModalLoop {
        Window* window;
        wxEventLoopBase* loop;
        bool ending;
    };
    std::vector<ModalLoop> mModalLoops;
    // Owned by the toolkit (it goes with its parent); cleared when destroyed.
    Tip* mTip = nullptr;
    Window* mTipOwner = nullptr;
    Window* mFocus = nullptr;
    // Windows whose layer geometry is being set from the toolkit's or to it, innermost last:
    // their own echoes are ignored.
    std::vector<const Window*> mSyncing;
    std::unique_ptr<WindowSystemWatch> mWindowSystem;
};

}  // namespace ui
