#pragma once
// A drop-down list: text items, each with a number of data, kept sorted by text when the list
// sorts, and one selected item (-1: none).
#include <cstdint>
#include <string>
#include <vector>

#include "sttool/ui/Window.h"

namespace ui {

constexpr int CB_ERR = -1;
constexpr int CBS_SORT = 0x0100;

class ComboBox : public Window {
public:
    ComboBox();
    ~ComboBox() override;

    void ResetContent();
    // The index the item got (its sorted place when the style sorts).
    int AddString(const std::wstring& text);
    int GetCount() const { return static_cast<int>(mItems.size()); }
    std::wstring GetLBText(int index) const;
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    int GetCurSel() const { return mSelected; }
    int SetCurSel(int index);

private:
    struct Item {
        std::wstring text;
        uintptr_t data;
    };
    std::vector<Item> mItems;
    int mSelected = CB_ERR;
};

}  // namespace ui
