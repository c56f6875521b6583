/*
 * Keeps the process's one backend pointer and message-box hook, and gives the base answers of a
 * backend without a screen. Windows reach the toolkit through GetBackend; MessageBox asks the hook
 * first and the backend only when none is set.
 */
#include "sttool/ui/Backend.h"

#include <memory>

#include "sttool/ui/FakeBackend.h"
#include "sttool/ui/Window.h"

namespace ui {

namespace {
Backend* gBackend = nullptr;
MessageBoxHook gMessageBoxHook;
}  // namespace

Backend::~Backend() = default;

int Backend::TrackPopupMenu(Window*, POINT, const std::vector<std::pair<int, std::wstring>>&) { return 0; }

// An end code is used up by the run that reads it, so a second run without a new EndModalLoop
// gives IDCANCEL.
int Backend::RunModalLoop(Window* window) {
    auto ended = mEndedLoops.find(window);
    if (ended == mEndedLoops.end()) return IDCANCEL;
    const int result = ended->second;
    mEndedLoops.erase(ended);
    return result;
}

void Backend::EndModalLoop(Window* window, int result) { mEndedLoops[window] = result; }

POINT Backend::ClientOrigin(const Window* topLevel) {
    const RECT r = topLevel->GetWindowRect();
    return POINT{r.left, r.top};
}

RECT Backend::GetWorkArea(POINT) {
    constexpr int32_t kFar = 1 << 28;
    return RECT{-kFar, -kFar, kFar, kFar};
}

RECT Backend::GetFrameMargins(const Window*) { return RECT{0, 0, 0, 0}; }

Backend& GetBackend() {
    if (gBackend == nullptr) {
        static FakeBackend fallback;
        gBackend = &fallback;
    }
    return *gBackend;
}

// The pointer is borrowed, never deleted here; null makes the next GetBackend return to the fake.
void SetBackend(Backend* backend) { gBackend = backend; }

void SetMessageBoxHook(MessageBoxHook hook) { gMessageBoxHook = std::move(hook); }

int MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    if (gMessageBoxHook) return gMessageBoxHook(owner, text, caption, type);
    return GetBackend().MessageBox(owner, text, caption, type);
}

}  // namespace ui
