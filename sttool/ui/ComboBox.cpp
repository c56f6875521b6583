#include "sttool/ui/ComboBox.h"

#include "sttool/ui/Backend.h"

namespace ui {

ComboBox::ComboBox() = default;

ComboBox::~ComboBox() = default;

void ComboBox::ResetContent() {
    mItems.clear();
    mSelected = CB_ERR;
    if (IsCreated()) GetBackend().ListChanged(this);
}

int ComboBox::AddString(const std::wstring& text) {
    size_t at = mItems.size();
    // Sorted as text (so "COM10" comes before "COM2"), a new item after its equals.
    if ((GetStyle() & CBS_SORT) != 0)
        for (at = 0; at < mItems.size() && !(text < mItems[at].text); ++at) {
        }
    mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(at), Item{text, 0});
    if (mSelected >= static_cast<int>(at)) ++mSelected;
    if (IsCreated()) GetBackend().ListChanged(this);
    return static_cast<int>(at);
}

std::wstring ComboBox::GetLBText(int index) const {
    return index >= 0 && index < GetCount() ? mItems[static_cast<size_t>(index)].text : std::wstring();
}

int ComboBox::SetItemData(int index, uintptr_t data) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    mItems[static_cast<size_t>(index)].data = data;
    return 0;
}

uintptr_t ComboBox::GetItemData(int index) const {
    return index >= 0 && index < GetCount() ? mItems[static_cast<size_t>(index)].data : static_cast<uintptr_t>(CB_ERR);
}

int ComboBox::SetCurSel(int index) {
    mSelected = index >= 0 && index < GetCount() ? index : CB_ERR;
    if (IsCreated()) GetBackend().ListChanged(this);
    return mSelected;
}

}  // namespace ui
