/*
 * Keeps a list of timed messages and renders the live ones into an off-screen bitmap whose key
 * colour also defines the window's outline. ShowMessage puts an entry at the front, LayoutAndDraw
 * measures, sizes and draws, and OnPaint adds the close button and copies the bitmap to the
 * window. Two timers drive the rest: the countdown takes time off the messages and, when none is
 * left, hands over to the fade, which ends by hiding the window and clearing the list. mLock
 * guards the list; code that changes it releases the lock before calling LayoutAndDraw, which
 * takes it itself.
 */
#include "sttool/controls/CBalloonWnd.h"

#include <algorithm>

#include "common/imaging/BitmapFile.h"
#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/picture/KeyColorRegion.h"
#include "sttool/ui/Backend.h"
#include "sttool/ui/SysColors.h"

namespace {
constexpr wchar_t kFace[] = L"黑体";
// Marks the pixels outside the balloon. Nothing drawn before the window region is made may use
// exactly this colour; the red icon's fill, for one, differs from it.
constexpr COLORREF kKeyColor = RGB(255, 0, 0);
constexpr COLORREF kTitleColor = RGB(0, 51, 153);

// Negative, because GDI reads a negative font height as character height rather than cell height.
// At 96 dpi, 9 points would give -12.
int PointsToPixels(int points) { return -ui::MulDiv(points, ui::kScreenDpi, 72); }

// Right and bottom edges are excluded, so the empty rectangle that mCloseRect starts as contains
// no point.
bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
}  // namespace

CBalloonWnd::CBalloonWnd() = default;

CBalloonWnd::~CBalloonWnd() {
    // Destroyed here, while the object is still a CBalloonWnd, so that its own OnDestroy can run.
    // Handles are nulled as they are freed, so cleaning up again below does not free them twice.
    DestroyWindow();
    FreeContent();
    for (HFONT& font : mFonts) {
        DeleteObject(font);
        font = nullptr;
    }
}

bool CBalloonWnd::Create(ui::Window* control) {
    // A second call changes nothing, not even the owner.
    if (IsCreated()) return true;
    if (!ui::Window::Create(nullptr, 0, RECT{0, 0, 0, 0}, L"", ui::WINDOW_POPUP)) return false;
    SetOwner(control != nullptr ? control->GetTopLevel() : nullptr);
    ShowWindow(ui::SW_HIDE);
    const int points[4] = {10, 14, 14, 9};
    for (int i = 0; i < 4; ++i)
        if (mFonts[i] == nullptr) mFonts[i] = ui::CreateFontW(PointsToPixels(points[i]), 0, 400, kFace);
    return true;
}

std::vector<CBalloonWnd::tagBALLOONMESSAGE> CBalloonWnd::GetMessages() {
    // Returns a copy made under the lock, so the caller can walk it while the list changes.
    CAutoBaseLock guard(&mLock);
    return mMessages;
}

void CBalloonWnd::ShowMessage(POINT point, const std::wstring& title, const std::wstring& text, int iconType) {
    if (!IsCreated()) return;
    KillTimer(kTimerCountdown);
    KillTimer(kTimerFade);
    {
        CAutoBaseLock guard(&mLock);
        // A message with the same title and text is moved to the front with a fresh time instead
        // of being listed twice. Expired entries stay in the list until it is cleared, so this can
        // also revive one of them.
        auto same = std::find_if(mMessages.begin(), mMessages.end(),
                                 [&](const tagBALLOONMESSAGE& m) { return m.title == title && m.text == text; });
        tagBALLOONMESSAGE message;
        if (same != mMessages.end()) {
            // Copied before the erase, which invalidates the iterator.
            message = *same;
            mMessages.erase(same);
        } else {
            message.title = title;
            message.text = text;
        }
        message.iconType = iconType;
        // The countdown takes off 500 ms a tick, so the default of 5000 lasts ten ticks.
        message.remainingMs = mDisplayTime;
        mMessages.insert(mMessages.begin(), message);
    }
    // Moves at the old size; LayoutAndDraw then reads this position back and changes the size
    // alone, so the move has to come first.
    const RECT r = GetWindowRect();
    MoveWindow(RECT{point.x, point.y, point.x + (r.right - r.left), point.y + (r.bottom - r.top)}, false);
    LayoutAndDraw();
    ShowWindow(ui::SW_SHOWNOACTIVATE);
    // Forgets an earlier hover, so that the next pointer move counts as entering and pauses the
    // new countdown.
    mPointerInside = 0;
    SetOpacity(255);
    SetTimer(kTimerCountdown, 500);
}

void CBalloonWnd::SetOpacity(int alpha) {
    mOpacity = alpha;
    ui::GetBackend().SetOpacity(this, alpha);
}

void CBalloonWnd::FreeContent() {
    if (mContent != nullptr) DeleteObject(mContent);
    mContent = nullptr;
    mPixels = nullptr;
}

void CBalloonWnd::LayoutAndDraw() {
    CAutoBaseLock guard(&mLock);
    // Text is measured on a scratch surface: the content bitmap's size comes from it.
    uint32_t scratch = 0;
    ui::DC measure(&scratch, 1, 1, 4);
    // The body starts at row 20, under the pointer, so the first message begins 12 rows inside it.
    // Expired messages are skipped and the later ones move up.
    int y = 32, right = 0;
    for (tagBALLOONMESSAGE& m : mMessages) {
        if (m.remainingMs == 0) continue;
        measure.SelectFont(mFonts[2]);
        m.titleSize = measure.GetTextExtent(m.title);
        measure.SelectFont(mFonts[3]);
        m.textSize = measure.GetTextExtent(m.text);
        m.iconRect = RECT{14, y, 44, y + 30};
        // With y = 32, a title 19 high and a text 12 high, the title spans 32..53 and the text
        // 55..69. The icon ends at 62, so the next message starts at 69 + 8 = 77.
        m.titleRect = RECT{54, y, 56 + m.titleSize.cx, y + m.titleSize.cy + 2};
        const int y2 = m.titleRect.bottom;
        m.textRect = RECT{54, y2 + 2, 56 + m.textSize.cx, y2 + 4 + m.textSize.cy};
        right = std::max({right, m.iconRect.right, m.titleRect.right, m.textRect.right});
        y = std::max(m.iconRect.bottom, m.textRect.bottom) + 8;
    }
    // Rounded up to a multiple of 4: right = 198 gives 241 / 4 * 4 = 240. The 40 spare columns
    // keep the close button, which starts 30 from the right edge, at least 10 clear of the text.
    mWidth = (right + 40 + 3) / 4 * 4;
    mHeight = y + 6;
    mCloseRect = RECT{mWidth - 30, 32, mWidth - 10, 52};

    FreeContent();
    void* bits = nullptr;
    mContent = CreateHBitmap(&bits, mWidth, mHeight, 32, nullptr, 0);
    mPixels = static_cast<uint32_t*>(bits);
    // Without a bitmap the old region and size stay, and OnPaint draws nothing.
    if (mPixels == nullptr) return;
    MakeShape();
    {
        ui::DC dc(mContent);
        dc.SetBkMode(ui::OPAQUE);
        dc.SetBkColor(RGB(255, 255, 255));
        for (const tagBALLOONMESSAGE& m : mMessages) {
            if (m.remainingMs == 0) continue;
            DrawIcon(dc, m.iconRect, m.iconType);
            dc.SelectFont(mFonts[2]);
            dc.SetTextColor(kTitleColor);
            dc.TextOut(m.titleRect.left, m.titleRect.top, m.title);
            dc.SelectFont(mFonts[3]);
            dc.SetTextColor(0);
            dc.TextOut(m.textRect.left, m.textRect.top, m.text);
        }
    }
    // Taken from the finished pixels, before OnPaint adds system colours that might happen to
    // match the key.
    ui::GetBackend().SetWindowRegion(this, CreateKeyColorRegion(mPixels, mWidth, mHeight, mWidth * 4));
    const RECT r = GetWindowRect();
    MoveWindow(RECT{r.left, r.top, r.left + mWidth, r.top + mHeight}, false);
    Invalidate(true);
}

void CBalloonWnd::MakeShape() {
    ui::DC dc(mContent);
    dc.FillSolidRect(RECT{0, 0, mWidth, mHeight}, kKeyColor);
    // Aliased: blended edges would leave reddish pixels inside the region.
    dc.SelectPen(RGB(0, 0, 0), 1);
    dc.SelectBrush(RGB(255, 255, 255));
    // The pointer's base lies on the body's top border. The body is drawn over it, then the white
    // line removes the black border between them so that both read as one outline.
    const POINT pointer[3] = {{20, 0}, {20, 20}, {40, 20}};
    dc.Polygon(pointer, 3);
    dc.RoundRect(0, 20, mWidth, mHeight, 14, 14);
    dc.SelectPen(RGB(255, 255, 255), 1);
    dc.MoveTo(20, 20);
    dc.LineTo(40, 20);
}

// Types 1 to 3 and 4 to 6 share the same three pictures. Any other type draws nothing, though the
// layout still reserves the icon's space.
void CBalloonWnd::DrawIcon(ui::DC& dc, const RECT& r, int type) {
    switch (type) {
        case 1:
        case 4:
            dc.SelectPen(RGB(0, 78, 140), 1);
            dc.SelectBrush(RGB(0, 120, 215));
            dc.Ellipse(r.left, r.top, r.right, r.bottom);
            dc.SelectFont(mFonts[1]);
            dc.SetBkMode(ui::TRANSPARENT);
            dc.SetTextColor(RGB(255, 255, 255));
            dc.DrawText(L"i", r, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
            break;
        case 2:
        case 5: {
            dc.SelectPen(RGB(255, 185, 0), 1);
            dc.SelectBrush(RGB(252, 225, 0));
            // For an icon at 14..44 by 32..62 the corners are (29, 32), (43, 61) and (14, 61), all
            // inside the rectangle.
            const POINT triangle[3] = {{(r.left + r.right) / 2, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
            dc.Polygon(triangle, 3);
            dc.SelectFont(mFonts[0]);
            dc.SetBkMode(ui::TRANSPARENT);
            dc.SetTextColor(0);
            dc.DrawText(L"!", RECT{r.left, r.top, r.right, r.bottom - 1}, ui::DT_CENTER | ui::DT_BOTTOM | ui::DT_SINGLELINE);
            break;
        }
        case 3:
        case 6:
            dc.SelectPen(RGB(165, 38, 19), 1);
            dc.SelectBrush(RGB(240, 58, 23));
            dc.Ellipse(r.left, r.top, r.right, r.bottom);
            dc.SelectPen(RGB(255, 255, 255), 2);
            dc.MoveTo(r.left + 8, r.top + 8);
            dc.LineTo(r.right - 8, r.bottom - 8);
            dc.MoveTo(r.right - 8, r.top + 8);
            dc.LineTo(r.left + 8, r.bottom - 8);
            break;
        default:
            break;
    }
    // The titles and texts that follow rely on opaque white backgrounds, so the icon's transparent
    // mode must not leak out.
    dc.SetBkMode(ui::OPAQUE);
}

void CBalloonWnd::OnPaint(ui::DC& dc) {
    if (mPixels == nullptr) return;
    // The close button goes onto the content, then the whole content in one copy.
    {
        ui::DC content(mContent);
        // Drawn again on each paint, so a hover change needs just an Invalidate and no new layout.
        const bool hot = mPointerOverClose != 0;
        content.SelectPen(ui::GetSysColor(hot ? ui::COLOR_ACTIVEBORDER : ui::COLOR_INACTIVEBORDER), 1);
        content.SelectBrush(ui::GetSysColor(hot ? ui::COLOR_HIGHLIGHT : ui::COLOR_BTNFACE));
        const RECT& c = mCloseRect;
        content.Ellipse(c.left, c.top, c.right, c.bottom);
        content.SelectPen(hot ? RGB(255, 255, 255) : RGB(0, 0, 0), 3);
        content.MoveTo(c.left + 6, c.top + 6);
        content.LineTo(c.right - 6, c.bottom - 6);
        content.MoveTo(c.right - 6, c.top + 6);
        content.LineTo(c.left + 6, c.bottom - 6);
    }
    dc.BitBlt(0, 0, mWidth, mHeight, mPixels, mWidth * 4);
}

void CBalloonWnd::OnTimer(UINT id) {
    if (id == kTimerCountdown) {
        bool anyLeft = false, expired = false;
        {
            CAutoBaseLock guard(&mLock);
            for (tagBALLOONMESSAGE& m : mMessages) {
                // A message with 500 ms or less left ends at exactly 0, the value that the layout
                // takes as expired.
                if (m.remainingMs > 500) {
                    m.remainingMs -= 500;
                } else if (m.remainingMs > 0) {
                    m.remainingMs = 0;
                    expired = true;
                }
                if (m.remainingMs > 0) anyLeft = true;
            }
        }
        // The bitmap is not redrawn here, so the last message stays visible while it fades. If
        // others remain, a new layout closes the gap left by the expired one.
        if (!anyLeft) {
            KillTimer(kTimerCountdown);
            SetOpacity(255);
            SetTimer(kTimerFade, 100);
        } else if (expired) {
            LayoutAndDraw();
        }
    } else if (id == kTimerFade) {
        // From 255 in steps of 17, fourteen ticks leave 17 and the fifteenth reaches 0, so the
        // fade takes about 1.5 seconds.
        const int alpha = mOpacity - 17;
        if (alpha < 1) {
            KillTimer(kTimerFade);
            // Zero also makes OnMouse ignore moves as a sign of entering, until ShowMessage
            // restores 255.
            mOpacity = 0;
            ShowWindow(ui::SW_HIDE);
            CAutoBaseLock guard(&mLock);
            mMessages.clear();
        } else {
            SetOpacity(alpha);
        }
    }
}

void CBalloonWnd::HideAndForget() {
    KillTimer(kTimerCountdown);
    KillTimer(kTimerFade);
    ShowWindow(ui::SW_HIDE);
    CAutoBaseLock guard(&mLock);
    mMessages.clear();
}

void CBalloonWnd::OnKillFocus() {
    if (mFadeOnFocusLoss == 0) return;
    KillTimer(kTimerCountdown);
    SetOpacity(255);
    SetTimer(kTimerFade, 100);
    CAutoBaseLock guard(&mLock);
    // The list goes at once but the drawn bitmap remains for the fade. If the pointer interrupts
    // it, the countdown restarted on leaving finds no messages and begins the fade again.
    mMessages.clear();
}

void CBalloonWnd::OnMouse(const ui::MouseEvent& event) {
    switch (event.kind) {
        case ui::MOUSE_MOVE: {
            // Runs once per visit: mPointerInside stays set until the pointer leaves, and both
            // timers stay stopped meanwhile, which also rescues a balloon that is already fading.
            if (mPointerInside == 0 && mOpacity > 0) {
                KillTimer(kTimerCountdown);
                KillTimer(kTimerFade);
                SetOpacity(255);
                mPointerInside = 1;
            }
            const int over = Contains(mCloseRect, event.x, event.y) ? 1 : 0;
            if (over != mPointerOverClose) {
                mPointerOverClose = over;
                Invalidate(false);
            }
            break;
        }
        case ui::MOUSE_LEAVE:
            if (mPointerInside != 0) {
                mPointerInside = 0;
                {
                    // Messages still on show get at least two more seconds; expired ones stay gone.
                    CAutoBaseLock guard(&mLock);
                    for (tagBALLOONMESSAGE& m : mMessages)
                        if (m.remainingMs > 0) m.remainingMs = std::max(m.remainingMs, 2000);
                }
                SetTimer(kTimerCountdown, 500);
            }
            break;
        case ui::MOUSE_LEFT_DOWN:
            ui::GetBackend().BringToTop(this);
            break;
        case ui::MOUSE_LEFT_UP:
            if (Contains(mCloseRect, event.x, event.y)) HideAndForget();
            break;
        default:
            break;
    }
}

void CBalloonWnd::OnOwnerPositionChanging() {
    // Without an owner, or once the owner's window is gone, the balloon is left alone.
    ui::Window* owner = GetOwner();
    // A minimised window still counts as shown here; its pop-ups go all the same.
    if (owner != nullptr && owner->IsCreated() && (!owner->IsWindowVisible() || owner->IsIconic())) HideAndForget();
}

void CBalloonWnd::OnDestroy() {
    FreeContent();
    // Create fills empty font slots, so nulling them here lets the window be created again with
    // new fonts.
    for (HFONT& font : mFonts) {
        DeleteObject(font);
        font = nullptr;
    }
    CAutoBaseLock guard(&mLock);
    mMessages.clear();
}
