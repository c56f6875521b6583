/*
 * Stands in for the window system by keeping its state in maps keyed by window and calling the
 * windows' handlers directly, inside the call that causes them. Time moves only in Advance, and
 * typed characters reach a window through TypeChar. The getters give a neutral value for a window
 * with no entry. The maps hold raw pointers, so WindowDestroyed has to be called before a window's
 * memory goes.
 */
#include "sttool/ui/FakeBackend.h"

#include "common/platform/process_wide/gdi_objects.h"

namespace ui {

FakeBackend::FakeBackend() = default;

FakeBackend::~FakeBackend() {
    for (auto& [window, region] : mRegions) DeleteObject(region);
}

// A 100 ms timer set at 0 fires at 100 and 200 during Advance(250); the clock then stands at 250
// and the timer is next due at 300. Timers due at the same moment fire in key order, as the search
// takes a later one only if it is strictly earlier in time.
void FakeBackend::Advance(uint32_t milliseconds) {
    const uint64_t end = mNow + milliseconds;
    for (;;) {
        // The earliest due timer; a handler may set or kill timers, so look again each time.
        auto next = mTimers.end();
        for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
            if (it->second.due <= end && (next == mTimers.end() || it->second.due < next->second.due)) next = it;
        if (next == mTimers.end()) break;
        mNow = next->second.due;
        // Moved on before the handler runs, so a handler that kills or resets this timer has the
        // last word. Window and id are copied out because the iterator may be invalid after that.
        next->second.due += next->second.period;
        Window* window = next->first.first;
        const UINT id = next->first.second;
        window->OnTimer(id);
    }
    mNow = end;
}

bool FakeBackend::HasTimer(Window* window, UINT id) const { return mTimers.count({window, id}) != 0; }

UINT FakeBackend::TimerPeriod(Window* window, UINT id) const {
    auto found = mTimers.find({window, id});
    return found != mTimers.end() ? found->second.period : 0;
}

int FakeBackend::InvalidateCount(Window* window) const {
    auto found = mInvalidations.find(window);
    return found != mInvalidations.end() ? found->second : 0;
}

HRGN FakeBackend::GetWindowRegion(Window* window) const {
    auto found = mRegions.find(window);
    return found != mRegions.end() ? found->second : nullptr;
}

int FakeBackend::GetOpacity(Window* window) const {
    auto found = mOpacity.find(window);
    return found != mOpacity.end() ? found->second : 255;
}

int FakeBackend::BroughtToTopCount(Window* window) const {
    auto found = mBroughtToTop.find(window);
    return found != mBroughtToTop.end() ? found->second : 0;
}

std::wstring FakeBackend::GetToolTip(Window* window) const {
    auto found = mToolTips.find(window);
    return found != mToolTips.end() ? found->second : std::wstring();
}

std::wstring FakeBackend::GetTrackingTip(Window* window, POINT* screen) const {
    auto found = mTrackingTips.find(window);
    if (found == mTrackingTips.end()) return std::wstring();
    if (screen != nullptr) *screen = found->second.second;
    return found->second.first;
}

void FakeBackend::TypeChar(Window* window, wchar_t c) {
    Window* target = window != nullptr ? window : mFocus;
    if (target != nullptr && target->IsWindowEnabled()) target->OnChar(c);
}

// With a null window the focus is looked up for each character, so a handler that moves the focus
// diverts the rest of the text.
void FakeBackend::TypeText(Window* window, const std::wstring& text) {
    for (wchar_t c : text) TypeChar(window, c);
}

std::vector<uint32_t> FakeBackend::Paint(Window* window, uint32_t fill) {
    const RECT client = window->GetClientRect();
    const int width = client.right, height = client.bottom;
    std::vector<uint32_t> pixels(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0), fill);
    if (pixels.empty()) return pixels;
    DC dc(pixels.data(), width, height, width * 4);
    window->OnPaint(dc);
    return pixels;
}

void FakeBackend::Invalidate(Window* window, bool) { ++mInvalidations[window]; }

bool FakeBackend::SetTimer(Window* window, UINT id, UINT milliseconds) {
    // As SetTimer does, an existing timer of the id is replaced; 0 ms still takes a tick.
    const UINT period = milliseconds > 0 ? milliseconds : 1;
    mTimers[{window, id}] = Timer{period, mNow + period};
    return true;
}

bool FakeBackend::KillTimer(Window* window, UINT id) { return mTimers.erase({window, id}) != 0; }

void FakeBackend::SetFocus(Window* window) {
    if (window == mFocus) return;
    Window* old = mFocus;
    // Changed before the handlers run, so OnKillFocus already sees the new focus. If that handler
    // moves the focus elsewhere, the test below keeps the window that lost it again from getting
    // OnSetFocus.
    mFocus = window;
    if (old != nullptr) old->OnKillFocus();
    if (window != nullptr && mFocus == window) window->OnSetFocus();
}

void FakeBackend::ReleaseCapture(Window* window) {
    if (mCapture == window) mCapture = nullptr;
}

int FakeBackend::MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    mMessageBoxes.push_back(MessageBoxRecord{owner, text, caption, type});
    return mAnswer;
}

// The backend owns the region from here on: a replaced one is deleted here, the last one in the
// destructor. Null just removes the shape.
void FakeBackend::SetWindowRegion(Window* window, HRGN region) {
    auto found = mRegions.find(window);
    if (found != mRegions.end()) {
        DeleteObject(found->second);
        mRegions.erase(found);
    }
    if (region != nullptr) mRegions[window] = region;
}

int FakeBackend::TrackPopupMenu(Window*, POINT, const std::vector<std::pair<int, std::wstring>>& items) {
    mMenus.push_back(items);
    return mMenuAnswer;
}

void FakeBackend::SetOpacity(Window* window, int alpha) { mOpacity[window] = alpha; }

void FakeBackend::WindowDestroyed(Window* window) {
    // A timer left behind would make Advance call OnTimer on a destroyed window.
    for (auto it = mTimers.begin(); it != mTimers.end();)
        it = it->first.first == window ? mTimers.erase(it) : std::next(it);
    mInvalidations.erase(window);
    SetWindowRegion(window, nullptr);
    mOpacity.erase(window);
    mToolTips.erase(window);
    mTrackingTips.erase(window);
    if (mFocus == window) mFocus = nullptr;
    if (mCapture == window) mCapture = nullptr;
}

}  // namespace ui
