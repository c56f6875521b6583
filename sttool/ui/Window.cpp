/*
 * Holds the state of a tree of windows and passes changes on to the backend. Create links a window
 * to its parent and to the handle table, and DestroyWindow undoes both, children first. In
 * between, setters such as MoveWindow and SetWindowText store the new value even without a created
 * window, but call the backend only with one. Moves and changes of visibility end in
 * TellOwnedWindows, so that owned pop-ups can follow. Posted messages wait in the window's own
 * queue until DispatchPosted hands them to OnMessage. Children and owned windows are plain
 * pointers that are unlinked here, not deleted.
 */
#include "sttool/ui/Window.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "sttool/ui/Backend.h"
#include "sttool/ui/Edit.h"

namespace ui {

namespace {
// Handles of live windows, for FromHandle; touched on the interface thread only.
std::map<HWND, Window*>& LiveWindows() {
    static std::map<HWND, Window*> windows;
    return windows;
}

// Tells the backend of each posted message, so a backend with an event loop can dispatch it on
// the interface thread; posting may happen on any thread.
class PostedMessageQueue : public CQueuedWindowTarget {
public:
    bool PostTargetMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        const bool posted = CQueuedWindowTarget::PostTargetMessage(hwnd, message, wParam, lParam);
        // Told only once the message is queued, so a dispatch that starts at once finds it.
        if (posted) GetBackend().MessagePosted(GetHwnd());
        return posted;
    }
};
}  // namespace

Window::Window() = default;

// The derived part is already gone here, so OnDestroy runs as Window's empty version. A class that
// needs its own OnDestroy must have DestroyWindow called before its destructor ends.
Window::~Window() {
    DestroyWindow();
    // DestroyWindow returns early for a window that was never created, yet such a window may have
    // an owner or owned pop-ups; their pointers to it are cleared here.
    ReleaseOwnerLinks();
}

bool Window::Create(Window* parent, int id, const RECT& rect, const std::wstring& text, eWINDOW_KIND kind) {
    if (mCreated) return false;
    mTarget = std::make_unique<PostedMessageQueue>();
    if (mTarget->GetHwnd() == nullptr) return false;
    mParent = parent;
    mId = id;
    mRect = rect;
    mText = text;
    mKind = kind;
    mCreated = true;
    // Overrides a ShowWindow(SW_HIDE) made before Create: a new window starts out shown.
    mShown = true;
    if (parent != nullptr) parent->mChildren.push_back(this);
    // Parent link and handle are in place before the backend hears of the window, so FromHandle
    // finds it from inside WindowCreated.
    LiveWindows()[mTarget->GetHwnd()] = this;
    GetBackend().WindowCreated(this);
    return true;
}

void Window::DestroyWindow() {
    if (!mCreated) return;
    // The window hears of its end while its children still exist (the dialog reads its boxes
    // then, to save what they show); then they go, last to first, as a window system tears a
    // tree down.
    OnDestroy();
    while (!mChildren.empty()) mChildren.back()->DestroyWindow();
    // Each child's DestroyWindow takes the child out of mChildren, which is what ends the loop
    // above.
    ReleaseOwnerLinks();
    GetBackend().WindowDestroyed(this);
    if (mParent != nullptr) {
        auto& siblings = mParent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // The key comes from mTarget, so the entry must go before mTarget is reset.
    LiveWindows().erase(mTarget->GetHwnd());
    mCreated = false;
    mParent = nullptr;
    mTarget.reset();
}

void Window::SetOwner(Window* owner) {
    if (owner == mOwner || owner == this) return;
    if (mOwner != nullptr) {
        auto& owned = mOwner->mOwned;
        owned.erase(std::remove(owned.begin(), owned.end(), this), owned.end());
    }
    mOwner = owner;
    if (owner != nullptr) owner->mOwned.push_back(this);
}

void Window::ReleaseOwnerLinks() {
    SetOwner(nullptr);
    // Clears the pointers directly: SetOwner(nullptr) on each pop-up would erase from mOwned
    // during the walk.
    for (Window* owned : mOwned) owned->mOwner = nullptr;
    mOwned.clear();
}

void Window::TellOwnedWindows() {
    // A pop-up may let itself go while it hears of the change: walk a copy.
    const std::vector<Window*> owned = mOwned;
    // A pop-up destroyed by an earlier handler has left mOwned, so its pointer in the copy is only
    // compared, not followed.
    for (Window* w : owned)
        if (std::find(mOwned.begin(), mOwned.end(), w) != mOwned.end()) w->OnOwnerPositionChanging();
}

Window* Window::FromHandle(HWND hwnd) {
    auto found = LiveWindows().find(hwnd);
    return found != LiveWindows().end() ? found->second : nullptr;
}

// With no dialog or pop-up on the way up, the result is the root of the tree.
Window* Window::GetTopLevel() {
    Window* w = this;
    while (w->mParent != nullptr && w->mKind != WINDOW_DIALOG && w->mKind != WINDOW_POPUP) w = w->mParent;
    return w;
}

// Looks at direct children only; of two with the same id, the one created first is found.
Window* Window::GetDlgItem(int id) const {
    for (Window* child : mChildren)
        if (child->mId == id) return child;
    return nullptr;
}

POINT Window::ClientToScreen(POINT p) const {
    const Window* w = this;
    // The root's own rectangle is left out, since the backend gives its client origin. Point (5,
    // 5) in a child at (10, 20) of a root whose origin is (100, 200) becomes (115, 225).
    for (; w->mParent != nullptr; w = w->mParent) {
        p.x += w->mRect.left;
        p.y += w->mRect.top;
    }
    const POINT origin = GetBackend().ClientOrigin(w);
    return POINT{p.x + origin.x, p.y + origin.y};
}

void Window::MoveWindow(const RECT& rect, bool repaint) {
    // Compared before mRect is overwritten. Going from (0, 0, 100, 50) to (10, 10, 110, 60) keeps
    // the size at 100 by 50, so OnSize is not called.
    const bool resized =
        rect.right - rect.left != mRect.right - mRect.left || rect.bottom - rect.top != mRect.bottom - mRect.top;
    mRect = rect;
    if (!mCreated) return;
    GetBackend().WindowMoved(this);
    if (resized) OnSize(rect.right - rect.left, rect.bottom - rect.top);
    if (repaint) Invalidate(true);
    TellOwnedWindows();
}

void Window::SetWindowText(const std::wstring& text) {
    mText = text;
    if (!mCreated) return;
    GetBackend().WindowTextChanged(this);
    Invalidate(true);
}

void Window::SetFont(HFONT font, bool redraw) {
    mFont = font;
    if (mCreated) GetBackend().WindowFontChanged(this);
    OnFontChanged();
    if (redraw && mCreated) Invalidate(true);
}

bool Window::SetTimer(UINT id, UINT milliseconds) {
    return mCreated && GetBackend().SetTimer(this, id, milliseconds);
}

bool Window::KillTimer(UINT id) { return mCreated && GetBackend().KillTimer(this, id); }

void Window::Invalidate(bool erase) {
    if (!mCreated) return;
    if (!mRedraw) {
        // The erase flag is not kept; the thaw invalidates with erase on.
        mPendingInvalidate = true;
        return;
    }
    GetBackend().Invalidate(this, erase);
}

bool Window::HasPendingPaint() const {
    // An invalidation held back by SetRedraw(false) counts too, though the backend has not heard
    // of it.
    return mCreated && (mPendingInvalidate || GetBackend().IsPaintPending(this));
}

void Window::SetRedraw(bool on) {
    // Set before Invalidate is called, which would otherwise only mark the window pending again.
    // Freezes are not counted: one SetRedraw(true) ends them all.
    mRedraw = on;
    if (on && mPendingInvalidate) {
        mPendingInvalidate = false;
        Invalidate(true);
    }
}

void Window::ShowWindow(int how) {
    // Other values leave mMinimized alone, so a minimised window that is hidden and shown again
    // still reports itself minimised.
    if (how == SW_MINIMIZE || how == SW_RESTORE) mMinimized = how == SW_MINIMIZE;
    mShown = how != SW_HIDE;
    if (!mCreated) return;
    GetBackend().WindowShown(this, how);
    TellOwnedWindows();
}

void Window::ToolkitChangedState(bool shown, bool minimized) {
    // A report that matches the stored state, such as an echo of ShowWindow, does not tell the
    // pop-ups a second time.
    if (shown == mShown && minimized == mMinimized) return;
    mShown = shown;
    mMinimized = minimized;
    TellOwnedWindows();
}

void Window::ToolkitHidden(bool hidden) {
    if (hidden == mHiddenByToolkit) return;
    mHiddenByToolkit = hidden;
    TellOwnedWindows();
}

void Window::EnableWindow(bool enable) {
    if (mEnabled == enable) return;
    mEnabled = enable;
    if (mCreated) GetBackend().WindowEnabled(this);
}

bool Window::IsWindowVisible() const {
    if (!mCreated) return false;
    // One hidden ancestor is enough to make the window invisible, whatever its own flag says.
    // mMinimized is not consulted.
    for (const Window* w = this; w != nullptr; w = w->mParent)
        if (!w->mShown || w->mHiddenByToolkit) return false;
    return true;
}

void Window::SetFocus() {
    if (mCreated) GetBackend().SetFocus(this);
}

void Window::SetCapture() {
    if (mCreated) GetBackend().SetCapture(this);
}

void Window::ReleaseCapture() {
    if (mCreated) GetBackend().ReleaseCapture(this);
}

void Window::OnPaint(DC& dc) {
    (void)dc;
}
void Window::OnTimer(UINT) {}
void Window::OnSize(int, int) {}
void Window::OnSetFocus() {}
void Window::OnKillFocus() {}
void Window::OnChar(wchar_t) {}
void Window::OnMouse(const MouseEvent&) {}
void Window::OnDestroy() {}
void Window::OnMessage(const MSG&) {}
void Window::OnOwnerPositionChanging() {}

bool Window::OnCommand(int id, int code) {
    // Unhandled notifications travel on up, as reflected messages would.
    return mParent != nullptr && mParent->OnCommand(id, code);
}

void Window::NotifyParent(int code) {
    if (mParent != nullptr) mParent->OnCommand(mId, code);
}

void Window::DispatchPosted() {
    // mCreated is tested before every read because OnMessage may destroy the window, which resets
    // mTarget.
    MSG msg;
    while (mCreated && mTarget->WaitMessage(0, &msg)) OnMessage(msg);
}

void MoveFocusToNextControl(Window* dialog, Window* from) {
    if (dialog == nullptr) return;
    const std::vector<Window*>& children = dialog->GetChildren();
    auto at = std::find(children.begin(), children.end(), from);
    // If from is not a child, the search starts at the last index so that step 1 lands on child 0.
    // Without children the subtraction wraps around, but the loop then does not run.
    const size_t start = at != children.end() ? static_cast<size_t>(at - children.begin()) : children.size() - 1;
    for (size_t step = 1; step <= children.size(); ++step) {
        // With three children and from at index 2, the steps visit 0, 1 and then 2, so from itself
        // is tried last.
        Window* next = children[(start + step) % children.size()];
        const eWINDOW_KIND kind = next->GetKind();
        if ((kind == WINDOW_EDIT || kind == WINDOW_BUTTON || kind == WINDOW_COMBOBOX) && next->IsWindowVisible()) {
            next->SetFocus();
            // A box reached this way has its whole text selected, whatever it held before.
            if (auto* edit = dynamic_cast<Edit*>(next); edit != nullptr && GetBackend().GetFocus() == next)
                edit->SetSel(0, -1);
            return;
        }
    }
}

}  // namespace ui
