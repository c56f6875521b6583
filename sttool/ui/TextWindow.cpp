#include "sttool/ui/TextWindow.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "sttool/ui/Backend.h"
#include "sttool/ui/Dialog.h"
#include "sttool/ui/Gdi.h"
#include "sttool/ui/SysColors.h"
#include "sttool/ui/UiLanguage.h"

namespace {

class CTextWindow : public ui::Window {
public:
    static constexpr int kLineHeight = 20;
    void OnPaint(ui::DC& dc) override {
        const RECT client = GetClientRect();
        dc.FillSolidRect(client, ui::GetSysColor(ui::COLOR_BTNFACE));
        dc.SetTextColor(ui::GetSysColor(ui::COLOR_BTNTEXT));
        int top = 12;
        for (size_t start = 0; start <= mBody.size(); top += kLineHeight) {
            size_t end = mBody.find(L'\n', start);
            if (end == std::wstring::npos) end = mBody.size();
            dc.DrawText(mBody.substr(start, end - start), RECT{12, top, client.right - 12, top + kLineHeight},
                        ui::DT_LEFT | ui::DT_SINGLELINE | ui::DT_VCENTER);
            start = end + 1;
        }
    }
    // A click puts it away, as its close box does; it is shown again when raised.
    void OnMouse(const ui::MouseEvent& event) override {
        if (event.kind == ui::MOUSE_LEFT_DOWN) ShowWindow(ui::SW_HIDE);
    }
    bool OnCommand(int id, int code) override {
        if (id != ui::IDCANCEL) return ui::Window::OnCommand(id, code);
        ShowWindow(ui::SW_HIDE);
        return true;
    }
    std::wstring mBody;
};

// Where the window opens: at (40, 40) in the owner's client area, moved as little as it takes to
// lie wholly in the screen's work area with its frame (taken to be as wide as the owner's).
RECT PlaceOverOwner(ui::Window* owner, int32_t width, int32_t height) {
    if (owner == nullptr || !owner->IsCreated()) return RECT{0, 0, width, height};
    const POINT at = owner->ClientToScreen(POINT{40, 40});
    ui::Backend& backend = ui::GetBackend();
    const RECT area = backend.GetWorkArea(at);
    const RECT frame = backend.GetFrameMargins(owner);
    const int32_t left = std::max(area.left + frame.left, std::min<int32_t>(at.x, area.right - frame.right - width));
    const int32_t top = std::max(area.top + frame.top, std::min<int32_t>(at.y, area.bottom - frame.bottom - height));
    return RECT{left, top, left + width, top + height};
}

// The pop-ups by handle; a pop-up lives until it is destroyed through its handle.
std::map<HWND, std::unique_ptr<CTextWindow>>& TextWindows() {
    static std::map<HWND, std::unique_ptr<CTextWindow>> windows;
    return windows;
}

}  // namespace

HWND ZOLT_UI_CreateTextWindow(HWND owner, const wchar_t* caption, const wchar_t* text) {
    auto window = std::make_unique<CTextWindow>();
    window->mBody = text != nullptr ? text : L"";
    // A framed window of the owner's: the window manager moves, hides and minimises it with the
    // owner and gives it a title bar.
    window->SetStyle(ui::WS_CAPTION);
    ui::Window* parent = ui::Window::FromHandle(owner);
    if (parent != nullptr) window->SetOwner(parent->GetTopLevel());
    const RECT size = ui::MapDialogRect(RECT{0, 0, 300, 130});
    const RECT rect = PlaceOverOwner(window->GetOwner(), size.right, size.bottom);
    if (!window->Create(nullptr, 0, rect, caption != nullptr ? caption : L"", ui::WINDOW_POPUP)) return nullptr;
    window->ShowWindow(ui::SW_SHOW);
    const HWND handle = window->GetSafeHwnd();
    TextWindows()[handle] = std::move(window);
    return handle;
}

int ZOLT_UI_IsTextWindow(HWND window) { return TextWindows().count(window) != 0 ? 1 : 0; }

void ZOLT_UI_RaiseTextWindow(HWND window) {
    auto found = TextWindows().find(window);
    if (found == TextWindows().end()) return;
    CTextWindow& text = *found->second;
    // Put away, it opens over the owner again, wherever that went meanwhile.
    if (!text.IsShown()) {
        const RECT r = text.GetWindowRect();
        text.MoveWindow(PlaceOverOwner(text.GetOwner(), r.right - r.left, r.bottom - r.top), false);
    }
    text.ShowWindow(ui::SW_SHOW);
    ui::GetBackend().BringToTop(&text);
}

void ZOLT_UI_DestroyTextWindow(HWND window) {
    auto found = TextWindows().find(window);
    if (found == TextWindows().end()) return;
    found->second->DestroyWindow();
    TextWindows().erase(found);
}

int ZOLT_UI_GetInterfaceLanguage(void) { return ui::GetInterfaceLanguage(); }

int ZOLT_UI_GetWindowText(HWND window, wchar_t* out, int length) {
    ui::Window* found = ui::Window::FromHandle(window);
    if (found == nullptr || out == nullptr || length <= 0) return 0;
    const std::wstring text = found->GetWindowText().substr(0, static_cast<size_t>(length - 1));
    text.copy(out, text.size());
    out[text.size()] = 0;
    return 1;
}
