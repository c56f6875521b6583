#include "sttool/ui/Edit.h"

namespace ui {

namespace {
constexpr wchar_t kBackspace = 8;
}

Edit::Edit() = default;

Edit::~Edit() { DestroyWindow(); }

bool Edit::Create(Window* parent, int id, const RECT& rect, const std::wstring& text) {
    return Window::Create(parent, id, rect, text, WINDOW_EDIT);
}

std::wstring Edit::TextAfterKey(wchar_t c) const {
    std::wstring text = GetWindowText();
    if (c == kBackspace) {
        if (!text.empty()) text.pop_back();
    } else if (c >= 32) {
        text.push_back(c);
    }
    return text;
}

void Edit::DefaultChar(wchar_t c) {
    const std::wstring text = TextAfterKey(c);
    if (text != GetWindowText()) ReplaceText(text);
}

void Edit::ReplaceText(const std::wstring& text) {
    SetWindowText(text);
    OnReflectedChange();
}

void Edit::Paste(const std::wstring& text) { ReplaceText(GetWindowText() + text); }

void Edit::TextChangedByControl(const std::wstring& text) {
    if (text != GetWindowText()) ReplaceText(text);
}

void Edit::OnChar(wchar_t c) {
    // A digits-only box refuses every other typed character (a paste is not checked, as there).
    if ((GetStyle() & ES_NUMBER) != 0 && c >= 32 && (c < L'0' || c > L'9')) return;
    DefaultChar(c);
}

void Edit::OnKillFocus() { OnReflectedKillFocus(); }

void Edit::OnReflectedChange() { NotifyParent(EN_CHANGE); }

void Edit::OnReflectedKillFocus() { NotifyParent(EN_KILLFOCUS); }

void Edit::OnPaint(DC& dc) {
    const RECT client = GetClientRect();
    dc.FillSolidRect(client, 0xFFFFFF);
    dc.SelectFont(GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0);
    dc.DrawText(GetWindowText(), RECT{client.left + 2, client.top, client.right - 2, client.bottom},
                DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace ui
