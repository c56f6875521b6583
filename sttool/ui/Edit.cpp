/*
 * Holds an edit box's selection and turns typed keys, pastes and changes reported by the control
 * into new text. The text itself lives in Window; the selection is kept here as two offsets,
 * stored before the text is set. Input paths end in OnReflectedChange, which sends EN_CHANGE after
 * text and caret are in place, so the parent's handler reads the new state. SetWindowText and
 * SetSel send no EN_CHANGE themselves.
 */
#include "sttool/ui/Edit.h"

#include <algorithm>

#include "sttool/ui/Backend.h"

namespace ui {

namespace {
constexpr wchar_t kBackspace = 8;
}

Edit::Edit() = default;

Edit::~Edit() { DestroyWindow(); }

bool Edit::Create(Window* parent, int id, const RECT& rect, const std::wstring& text) {
    return Window::Create(parent, id, rect, text, WINDOW_EDIT);
}

// Clamps both offsets to the text and puts them in order: 9 and 2 in a text of 5 characters become
// 2 and 5.
void Edit::Normalise(int* start, int* end) const {
    const int length = static_cast<int>(GetWindowText().size());
    int s = std::clamp(*start, 0, length), e = std::clamp(*end, 0, length);
    if (s > e) std::swap(s, e);
    *start = s;
    *end = e;
}

void Edit::GetSel(int* start, int* end) const {
    // Works on copies, because SetTextAndSel stores its offsets unclamped; callers can index the
    // text with the result.
    int s = mSelStart, e = mSelEnd;
    Normalise(&s, &e);
    if (start != nullptr) *start = s;
    if (end != nullptr) *end = e;
}

void Edit::SetSel(int start, int end) {
    const int length = static_cast<int>(GetWindowText().size());
    // A negative offset means the end of the text: (0, -1) selects everything, (-1, -1) puts the
    // caret last.
    mSelStart = start < 0 ? length : start;
    mSelEnd = end < 0 ? length : end;
    Normalise(&mSelStart, &mSelEnd);
    if (IsCreated()) GetBackend().SelectionChanged(this);
}

// Unlike SetSel, does not call the backend, since the control already shows this selection.
void Edit::SelChangedByControl(int start, int end) {
    mSelStart = start;
    mSelEnd = end;
    Normalise(&mSelStart, &mSelEnd);
}

void Edit::SetTextAndSel(const std::wstring& text, int start, int end) {
    mSelStart = start;
    mSelEnd = end;
    // The backend reads the selection when it hears of the text.
    Window::SetWindowText(text);
}

void Edit::SetWindowText(const std::wstring& text) {
    const int end = static_cast<int>(text.size());
    SetTextAndSel(text, end, end);
}

// Works out the result without changing the edit. With "abcd" and 1 to 3 selected, "x" gives "axd"
// with the caret at 2, and backspace gives "ad" with the caret at 1.
std::wstring Edit::TextAfterKey(wchar_t c, int* caret) const {
    std::wstring text = GetWindowText();
    int start = 0, end = 0;
    GetSel(&start, &end);
    int at = end;
    if (c == kBackspace) {
        // With nothing selected, backspace widens the range by one to the left; at the start of
        // the text the range stays empty and nothing is erased.
        if (start == end && start > 0) --start;
        text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        at = start;
    } else if (c >= 32) {
        text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), 1, c);
        at = start + 1;
    }
    if (caret != nullptr) *caret = at;
    return text;
}

void Edit::DefaultChar(wchar_t c) {
    int caret = 0;
    const std::wstring text = TextAfterKey(c, &caret);
    if (text == GetWindowText()) {
        // A digit typed over the same digit changes no text, yet the caret still goes past it.
        if (c >= 32 || c == kBackspace) SetSel(caret, caret);
        return;
    }
    SetTextAndSel(text, caret, caret);
    OnReflectedChange();
}

void Edit::ReplaceText(const std::wstring& text) {
    SetWindowText(text);
    OnReflectedChange();
}

// Replaces the selection, or inserts at the caret when it is empty, and leaves the caret after the
// pasted text. EN_CHANGE goes out even if the text ends up the same.
void Edit::Paste(const std::wstring& text) {
    int start = 0, end = 0;
    GetSel(&start, &end);
    std::wstring after = GetWindowText();
    after.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    const int caret = start + static_cast<int>(text.size());
    SetTextAndSel(after, caret, caret);
    OnReflectedChange();
}

void Edit::TextChangedByControl(const std::wstring& text, int selStart, int selEnd) {
    const int length = static_cast<int>(text.size());
    // Text the edit already holds only updates the selection, so a report that merely repeats a
    // change made by the program raises no EN_CHANGE. A negative selStart means the selection is
    // unknown: it is kept here, and set to the end when the text differs.
    if (text == GetWindowText()) {
        if (selStart >= 0) SelChangedByControl(selStart, selEnd);
        return;
    }
    SetTextAndSel(text, selStart < 0 ? length : selStart, selStart < 0 ? length : selEnd);
    OnReflectedChange();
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
