#pragma once
// A one-line edit control with a caret and a selection: a typed character replaces the
// selection (or goes in at the caret), backspace takes the selection or the character before
// the caret out, and every change of the text tells the control itself first (EN_CHANGE,
// reflected), then its parent. Focus loss is reflected the same way (EN_KILLFOCUS).
#include <climits>
#include <string>

#include "sttool/ui/Window.h"

namespace ui {

// Style: typed characters other than digits are refused.
constexpr DWORD ES_NUMBER = 0x2000;

class Edit : public Window {
public:
    Edit();
    ~Edit() override;

    bool Create(Window* parent, int id, const RECT& rect, const std::wstring& text = L"");
    // Text set by the program: the caret goes to its end, nothing is selected.
    void SetWindowText(const std::wstring& text) override;
    // The selection in characters, start <= end; start == end is the caret alone.
    void GetSel(int* start, int* end) const;
    // Selects start to end (end -1: to the end of the text), as EM_SETSEL does; the caret
    // goes to end.
    void SetSel(int start, int end);
    // Puts the text in place of the selection, the caret after it, as a paste does: no key
    // handler sees it.
    void Paste(const std::wstring& text);
    // What inserting one typed character would make of the text, and where the caret would
    // be (control characters other than backspace change nothing).
    std::wstring TextAfterKey(wchar_t c, int* caret = nullptr) const;
    // The control's own editing (a paste, a cut, a deletion) made this text, with that
    // selection (-1: the caret at the end): no key handler saw it, as with Paste.
    void TextChangedByControl(const std::wstring& text, int selStart = -1, int selEnd = -1);
    // The control moved its caret or selection itself (arrows, Home, a drag, select all).
    void SelChangedByControl(int start, int end);

    void OnChar(wchar_t c) override;
    void OnKillFocus() override;
    void OnPaint(DC& dc) override;

protected:
    // Inserts the character as the control does by default.
    void DefaultChar(wchar_t c);
    // Reflected notifications; by default passed on to the parent.
    virtual void OnReflectedChange();
    virtual void OnReflectedKillFocus();
    // Sets the text (the caret at its end) and reflects the change.
    void ReplaceText(const std::wstring& text);

private:
    // Positions clamped to the text and put in order.
    void Normalise(int* start, int* end) const;
    // The text and the selection in one step, the backend told once.
    void SetTextAndSel(const std::wstring& text, int start, int end);

    // The caret starts at the end of the text the window is made with (clamped when read).
    int mSelStart = INT_MAX;
    int mSelEnd = INT_MAX;
};

}  // namespace ui
