#pragma once
// A drop-down list: its texts (kept in order when the style sorts them), each with a number of
// data, one selection or none, the window text being the selected item's. A choice the user makes tells the parent
// (CBN_SELCHANGE); choices made by the program do not.
#include <cstdint>
#include <string>
#include <vector>

#include "sttool/ui/Window.h"

namespace ui {

constexpr int CBN_SELCHANGE = 1;
constexpr int CB_ERR = -1;
constexpr DWORD CBS_SORT = 0x0100;

class ComboBox : public Window {
public:
    ComboBox();
    ~ComboBox() override;

    bool Create(Window* parent, int id, const RECT& rect, DWORD style);
    // The index the text went to, as the sort put it.
    int AddString(const std::wstring& text);
    void ResetContent();
    int GetCount() const { return static_cast<int>(mItems.size()); }
    int GetCurSel() const { return mSelection; }
    // CB_ERR and no selection when the index is not an item's.
    int SetCurSel(int index);
    std::wstring GetLBText(int index) const;
    int SetItemData(int index, uintptr_t data);
    // CB_ERR for an index that is not an item's.
    uintptr_t GetItemData(int index) const;
    const std::vector<std::wstring>& GetItems() const { return mItems; }
    // The user chose an item.
    void SelectByUser(int index);

private:
    void Changed();

    std::vector<std::wstring> mItems;
    std::vector<uintptr_t> mData;  // beside mItems, index for index
    int mSelection = CB_ERR;
};

}  // namespace ui
