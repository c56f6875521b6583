#pragma once
// A small template dialog of the window layer: a label, a numeric box (limit 250), a plain
// edit, a button and a sorted drop-down list, a 50 ms timer, a message box on the button and the "About" command. Both
// backends' tests run it.
#include <string>
#include <utility>
#include <vector>

#include "sttool/controls/CDigitalEdit.h"
#include "sttool/ui/Backend.h"
#include "sttool/ui/ComboBox.h"
#include "sttool/ui/Dialog.h"

namespace zolt_test {

inline const ui::tagDIALOGITEM kSampleItems[] = {
    {1000, ui::WINDOW_STATIC, {7, 7, 107, 21}, 0, L"Level 0 distance", L"一级距离"},
    {1001, ui::WINDOW_EDIT, {110, 7, 160, 21}, 0, L"20", L"20"},
    {1002, ui::WINDOW_EDIT, {110, 27, 160, 41}, 0, L"60", L"60"},
    {1, ui::WINDOW_BUTTON, {110, 50, 160, 64}, 0, L"Start", L"开始"},
    {1003, ui::WINDOW_COMBOBOX, {7, 27, 60, 57}, ui::CBS_SORT, L"", L""},
};
inline const ui::tagDIALOGTEMPLATE kSampleTemplate = {{0, 0, 200, 80}, L"Sensor test", L"传感器测试", kSampleItems, 5};
inline const ui::tagSTRINGENTRY kSampleStrings[] = {{101, L"About...", L"关于..."}, {102, L"Open failed", L"打开失败"}};

class SampleDialog : public ui::Dialog {
public:
    SampleDialog() {
        box.mValueType = DIGITAL_EDIT_UINT32;
        SetItemWindow(1001, &box);
    }
    ~SampleDialog() override { DestroyWindow(); }
    bool OnInitDialog() override {
        SetAboutMenuText(ui::LoadStringFromTable(kSampleStrings, 2, 101));
        box.SetMaxValue(250);
        SetTimer(5, 50);
        return true;
    }
    void OnTimer(UINT id) override { ticks.push_back(id); }
    bool OnCommand(int id, int code) override {
        commands.push_back({id, code});
        if (id == 1 && code == ui::BN_CLICKED)
            answers.push_back(ui::MessageBox(this, ui::LoadStringFromTable(kSampleStrings, 2, 102), L"", ui::MB_OK));
        return true;
    }
    void OnSysCommand(int id) override { sys.push_back(id); }

    CDigitalEdit box;
    std::vector<UINT> ticks;
    std::vector<std::pair<int, int>> commands;
    std::vector<int> sys, answers;
};

}  // namespace zolt_test
