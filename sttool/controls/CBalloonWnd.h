#pragma once
// A shaped, fading pop-up that stacks short messages (icon, title, text) below the control
// that raised them. Messages expire one by one, then the balloon fades out; pointing at it
// pauses the countdown; the close button hides it at once.
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/CBaseLock.h"
#include "sttool/ui/Window.h"

class CBalloonWnd : public ui::Window {
public:
    enum { kTimerCountdown = 1, kTimerFade = 2 };

    struct tagBALLOONMESSAGE {
        std::wstring title;
        std::wstring text;
        int iconType = 0;
        SIZE titleSize{0, 0};
        SIZE textSize{0, 0};
        RECT iconRect{0, 0, 0, 0};
        RECT titleRect{0, 0, 0, 0};
        RECT textRect{0, 0, 0, 0};
        int remainingMs = 0;
    };

    CBalloonWnd();
    ~CBalloonWnd() override;

    // A pop-up owned by the control's top-level window.
    bool Create(ui::Window* control);
    void ShowMessage(POINT point, const std::wstring& title, const std::wstring& text, int iconType);

    int mDisplayTime = 5000;
    int mFadeOnFocusLoss = 1;

    int GetOpacity() const { return mOpacity; }
    // Newest first.
    std::vector<tagBALLOONMESSAGE> GetMessages();
    RECT GetCloseRect() const { return mCloseRect; }
    SIZE GetSize() const { return SIZE{mWidth, mHeight}; }
    // The content bitmap's pixels (32-bit, top-down), for painting and tests.
    const uint32_t* GetContentPixels() const { return mPixels; }
    // The owner moved, hid or was minimised: a hidden or minimised owner takes the balloon
    // with it.
    void OnOwnerPositionChanging() override;

    void OnPaint(ui::DC& dc) override;
    void OnTimer(UINT id) override;
    void OnKillFocus() override;
    void OnMouse(const ui::MouseEvent& event) override;
    void OnDestroy() override;

private:
    void LayoutAndDraw();
    void MakeShape();
    void DrawIcon(ui::DC& dc, const RECT& r, int type);
    void HideAndForget();
    void SetOpacity(int alpha);
    void FreeContent();

    HFONT mFonts[4] = {nullptr, nullptr, nullptr, nullptr};  // "!", "i", titles, texts
    HBITMAP mContent = nullptr;
    uint32_t* mPixels = nullptr;
    int mWidth = 0, mHeight = 0;
    int mOpacity = 255;
    CBaseLock mLock;
    std::vector<tagBALLOONMESSAGE> mMessages;
    RECT mCloseRect{0, 0, 0, 0};
    int mPointerInside = 0;
    int mPointerOverClose = 0;
};
