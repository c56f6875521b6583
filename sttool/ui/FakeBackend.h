#pragma once
// The window layer without a display: a manual clock fires timers; invalidations, message
// boxes, focus, shapes and opacity are recorded; windows paint into buffers on request.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sttool/ui/Backend.h"
#include "sttool/ui/Window.h"

namespace ui {

class FakeBackend : public Backend {
public:
    FakeBackend();
    ~FakeBackend() override;

    struct MessageBoxRecord {
        Window* owner;
        std::wstring text;
        std::wstring caption;
        UINT type;
    };

    // Moves the clock on, firing every timer that falls due on the way, in time order.
    void Advance(uint32_t milliseconds);
    uint32_t Now() const { return mNow; }
    bool HasTimer(Window* window, UINT id) const;
    // The period of a running timer, 0 when none.
    UINT TimerPeriod(Window* window, UINT id) const;

    int InvalidateCount(Window* window) const;
    void ClearInvalidations() { mInvalidations.clear(); }
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return mMessageBoxes; }
    void SetMessageBoxAnswer(int answer) { mAnswer = answer; }
    HRGN GetWindowRegion(Window* window) const;
    int GetOpacity(Window* window) const;
    Window* GetCapture() const { return mCapture; }
    int BroughtToTopCount(Window* window) const;
    std::wstring GetToolTip(Window* window) const;
    // The pointer-following tip's text ("" while hidden) and where it was last put.
    std::wstring GetTrackingTip(Window* window, POINT* screen = nullptr) const;

    // The items of every context menu shown, in order; each is answered with the set id.
    const std::vector<std::vector<std::pair<int, std::wstring>>>& Menus() const { return mMenus; }
    void SetMenuAnswer(int id) { mMenuAnswer = id; }

    // A typed key: the focused window (or the given one) receives it.
    void TypeChar(Window* window, wchar_t c);
    void TypeText(Window* window, const std::wstring& text);
    // The window's client area painted into 32-bit pixels (top-down, blue low), pre-filled.
    std::vector<uint32_t> Paint(Window* window, uint32_t fill = 0xFFFFFFFF);

    void Invalidate(Window* window, bool erase) override;
    bool SetTimer(Window* window, UINT id, UINT milliseconds) override;
    bool KillTimer(Window* window, UINT id) override;
    void SetFocus(Window* window) override;
    Window* GetFocus() override { return mFocus; }
    void SetCapture(Window* window) override { mCapture = window; }
    void ReleaseCapture(Window* window) override;
    int MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type) override;
    void SetWindowRegion(Window* window, HRGN region) override;
    void SetOpacity(Window* window, int alpha) override;
    void BringToTop(Window* window) override { ++mBroughtToTop[window]; }
    void WindowDestroyed(Window* window) override;
    void SetToolTip(Window* window, const std::wstring& text) override { mToolTips[window] = text; }
    void TrackTip(Window* window, const std::wstring& text, POINT screen) override { mTrackingTips[window] = {text, screen}; }
    int TrackPopupMenu(Window* owner, POINT screen, const std::vector<std::pair<int, std::wstring>>& items) override;

private:
    struct Timer {
        UINT period;
        uint64_t due;
    };
    uint64_t mNow = 0;
    std::map<std::pair<Window*, UINT>, Timer> mTimers;
    std::map<Window*, int> mInvalidations;
    std::vector<MessageBoxRecord> mMessageBoxes;
    int mAnswer = IDOK;
    Window* mFocus = nullptr;
    Window* mCapture = nullptr;
    std::map<Window*, HRGN> mRegions;
    std::map<Window*, int> mOpacity;
    std::map<Window*, int> mBroughtToTop;
    std::map<Window*, std::wstring> mToolTips;
    std::map<Window*, std::pair<std::wstring, POINT>> mTrackingTips;
    std::vector<std::vector<std::pair<int, std::wstring>>> mMenus;
    int mMenuAnswer = 0;
};

}  // namespace ui
