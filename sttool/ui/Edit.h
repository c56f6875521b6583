#pragma once
// A one-line edit control: typed characters go in at the end, backspace takes the last one
// out, and every change of the text tells the control itself first (EN_CHANGE, reflected),
// then its parent. Focus loss is reflected the same way (EN_KILLFOCUS).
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
    // Puts the text where the caret is (the end), as a paste does: no key handler sees it.
    void Paste(const std::wstring& text);
    // What inserting one typed character would make of the text (control characters other
    // than backspace change nothing).
    std::wstring TextAfterKey(wchar_t c) const;
    // The control's own editing (a paste, a cut, a deletion) made this text: no key handler
    // saw it, as with Paste.
    void TextChangedByControl(const std::wstring& text);

    void OnChar(wchar_t c) override;
    void OnKillFocus() override;
    void OnPaint(DC& dc) override;

protected:
    // Inserts the character as the control does by default.
    void DefaultChar(wchar_t c);
    // Reflected notifications; by default passed on to the parent.
    virtual void OnReflectedChange();
    virtual void OnReflectedKillFocus();
    // Sets the text and reflects the change.
    void ReplaceText(const std::wstring& text);
};

}  // namespace ui
