/*
 * Keeps texts, data and one selection in step behind a drop-down list. Adding, clearing and
 * selecting end in Changed, which first copies the selected text into the window text and then
 * tells the backend. Only SelectByUser goes on to notify the parent.
 */
#include "sttool/ui/ComboBox.h"

#include <algorithm>
#include <cwctype>

#include "sttool/ui/Backend.h"

namespace ui {

namespace {
// Sorted lists order their texts without regard to case, as the system's list does.
bool LessNoCase(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
    });
}
}  // namespace

ComboBox::ComboBox() = default;

ComboBox::~ComboBox() { DestroyWindow(); }

bool ComboBox::Create(Window* parent, int id, const RECT& rect, DWORD style) {
    SetStyle(style);
    return Window::Create(parent, id, rect, L"", WINDOW_COMBOBOX);
}

int ComboBox::AddString(const std::wstring& text) {
    auto at = mItems.end();
    if ((GetStyle() & CBS_SORT) != 0) at = std::upper_bound(mItems.begin(), mItems.end(), text, LessNoCase);
    // Taken before the insertions, since inserting into mItems invalidates the iterator. Texts
    // equal but for case go after those already there.
    const int index = static_cast<int>(at - mItems.begin());
    mData.insert(mData.begin() + index, 0);
    mItems.insert(at, text);
    // Keeps the same item selected: with "a", "c" and "c" selected (1), adding "b" at 1 moves the
    // selection to 2. No selection (-1) is below every index and stays.
    if (mSelection >= index) ++mSelection;
    Changed();
    return index;
}

void ComboBox::ResetContent() {
    mItems.clear();
    mData.clear();
    mSelection = CB_ERR;
    Changed();
}

int ComboBox::SetCurSel(int index) {
    mSelection = index >= 0 && index < GetCount() ? index : CB_ERR;
    Changed();
    return mSelection;
}

std::wstring ComboBox::GetLBText(int index) const {
    return index >= 0 && index < GetCount() ? mItems[index] : std::wstring();
}

int ComboBox::SetItemData(int index, uintptr_t data) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    mData[static_cast<size_t>(index)] = data;
    return 0;
}

uintptr_t ComboBox::GetItemData(int index) const {
    return index >= 0 && index < GetCount() ? mData[static_cast<size_t>(index)] : static_cast<uintptr_t>(CB_ERR);
}

// An index outside the list clears the selection without notifying; choosing the selected item
// again does notify.
void ComboBox::SelectByUser(int index) {
    if (SetCurSel(index) != CB_ERR) NotifyParent(CBN_SELCHANGE);
}

void ComboBox::Changed() {
    SetWindowText(GetLBText(mSelection));
    if (IsCreated()) GetBackend().ListChanged(this);
}

}  // namespace ui
