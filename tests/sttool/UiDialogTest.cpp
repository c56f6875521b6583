// The window layer's dialog framework on the fake backend: a sample template dialog with its
// ids and dialog units, timers on the manual clock, texts of both languages, a message box,
// the context menu's "About" item, and every text rendered with known glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/controls/CDigitalEdit.h"
#include "sttool/ui/Backend.h"
#include "sttool/ui/Dialog.h"
#include "sttool/ui/FakeBackend.h"
#include "sttool/ui/UiLanguage.h"
#include "tests/support/SampleDialog.h"

namespace {

using zolt_test::SampleDialog;
const auto& kItems = zolt_test::kSampleItems;
const auto& kTemplate = zolt_test::kSampleTemplate;
const auto& kStrings = zolt_test::kSampleStrings;

// Each test gets a fresh fake backend, installed for the whole process while the test runs. A
// dialog local to the test body is destroyed before TearDown, so it still has its backend when it
// goes.
class UiDialogTest : public testing::Test {
protected:
    void SetUp() override { ui::SetBackend(&backend); }
    void TearDown() override {
        // Hook and language outlive a test, and a failed ASSERT leaves the body early, so they are
        // reset here and not only in the tests.
        ui::SetContextMenuHook(nullptr);
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
        ui::SetBackend(nullptr);
    }
    ui::FakeBackend backend;
};

TEST_F(UiDialogTest, ItemsByIdInDialogUnits) {
    SampleDialog dialog;
    ASSERT_TRUE(dialog.CreateFromTemplate(nullptr, kTemplate));
    ASSERT_EQ(dialog.GetChildren().size(), 5u);
    EXPECT_EQ(dialog.GetDlgItem(1001), &dialog.box);
    const RECT r = dialog.GetDlgItem(1002)->GetWindowRect();
    EXPECT_EQ(r.left, 165);  // 110 x 6 / 4
    EXPECT_EQ(r.top, 44);    // 27 x 13 / 8, rounded
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 67);
    EXPECT_EQ(dialog.GetWindowRect().right, 300);
    // The first edit took the focus.
    EXPECT_EQ(backend.GetFocus(), &dialog.box);
    EXPECT_EQ(ui::Window::FromHandle(dialog.box.GetSafeHwnd()), &dialog.box);
}

TEST_F(UiDialogTest, TextsFollowTheInterfaceLanguage) {
    struct Case {
        int language;
        const wchar_t* title;
        const wchar_t* label;
        const wchar_t* string;
    } cases[] = {
        {ui::kLanguageEnglish, L"Sensor test", L"Level 0 distance", L"About..."},
        {ui::kLanguageChinese, L"传感器测试", L"一级距离", L"关于..."},
    };
    // The language is set before the dialog is created: this covers the texts a new dialog gets,
    // not a switch under an open one.
    for (const Case& c : cases) {
        ui::SetInterfaceLanguage(c.language);
        SampleDialog dialog;
        ASSERT_TRUE(dialog.CreateFromTemplate(nullptr, kTemplate));
        EXPECT_EQ(dialog.GetWindowText(), c.title);
        EXPECT_EQ(dialog.GetDlgItem(1000)->GetWindowText(), c.label);
        EXPECT_STREQ(ui::LoadStringFromTable(kStrings, 2, 101), c.string);
    }
    // An id that is not in the table gives an empty string, not null.
    EXPECT_STREQ(ui::LoadStringFromTable(kStrings, 2, 999), L"");
}

TEST_F(UiDialogTest, EveryTextRendersWithKnownGlyphs) {
    // One pixel is enough to back the DC, because the test only counts glyphs and draws nothing.
    uint32_t pixel = 0;
    ui::DC dc(&pixel, 1, 1, 4);
    HFONT font = ui::CreateFontW(-12, 0, 400, L"黑体");
    dc.SelectFont(font);
    std::vector<std::wstring> texts;
    for (const auto& item : kItems) {
        texts.push_back(item.english);
        texts.push_back(item.chinese);
    }
    for (const auto& entry : kStrings) {
        texts.push_back(entry.english);
        texts.push_back(entry.chinese);
    }
    // These two limit messages are added by hand; the other texts come from the tables, in both
    // languages.
    texts.push_back(L"最大值 Must <= 250");
    texts.push_back(L"最小值 Must >= 0");
    for (const std::wstring& text : texts) EXPECT_EQ(dc.CountUnknownGlyphs(text), 0);
    DeleteObject(font);
}

TEST_F(UiDialogTest, TimersKeyFilterFocusMessageBoxAndAbout) {
    SampleDialog dialog;
    ASSERT_TRUE(dialog.CreateFromTemplate(nullptr, kTemplate));
    // Three ticks within 175 fit a period above 43.75 and up to 58.33: with 50 they fall at 50,
    // 100 and 150. The 500 after KillTimer would bring more if the timer were still alive.
    backend.Advance(175);
    EXPECT_EQ(dialog.ticks, (std::vector<UINT>{5, 5, 5}));
    dialog.KillTimer(5);
    backend.Advance(500);
    EXPECT_EQ(dialog.ticks.size(), 3u);

    // The numeric box refuses a letter and checks its limit when left.
    backend.TypeText(nullptr, L"\b\b3x00");
    // The x is dropped and the digits around it stay, giving 300. That is over the limit of 250
    // but stands while the box has the focus; moving the focus away cuts it to 250.
    EXPECT_EQ(dialog.box.GetWindowText(), L"300");
    dialog.GetDlgItem(1002)->SetFocus();
    EXPECT_EQ(dialog.box.GetWindowText(), L"250");
    EXPECT_EQ(dialog.box.GetBalloon().GetMessages().size(), 2u);
    EXPECT_NE(backend.GetWindowRegion(&dialog.box.GetBalloon()), nullptr);
    // The balloon came up without taking the focus.
    EXPECT_EQ(backend.GetFocus(), dialog.GetDlgItem(1002));

    // The answer has to be set before the click: the box is shown and answered inside
    // NotifyParent, so dialog.answers is already filled when that returns.
    backend.SetMessageBoxAnswer(ui::IDOK);
    dialog.GetDlgItem(1)->NotifyParent(ui::BN_CLICKED);
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text, L"打开失败");
    EXPECT_EQ(dialog.answers, (std::vector<int>{ui::IDOK}));

    // A hook answers message boxes in place of the backend.
    ui::SetMessageBoxHook([](ui::Window*, const std::wstring&, const std::wstring&, UINT) { return ui::IDCANCEL; });
    dialog.GetDlgItem(1)->NotifyParent(ui::BN_CLICKED);
    ui::SetMessageBoxHook(nullptr);
    EXPECT_EQ(dialog.answers.back(), ui::IDCANCEL);
    // Still one box recorded, the one from before the hook, so the second click never reached the
    // backend.
    EXPECT_EQ(backend.MessageBoxes().size(), 1u);

    // The first menu picks About and the second returns 0, nothing chosen. One entry in dialog.sys
    // therefore shows that a choice is passed on and a dismissed menu is not.
    ui::SetContextMenuHook([](ui::Dialog*, POINT) { return ui::IDM_ABOUTBOX; });
    dialog.ShowContextMenu(POINT{20, 20});
    ui::SetContextMenuHook([](ui::Dialog*, POINT) { return 0; });
    dialog.ShowContextMenu(POINT{20, 20});
    EXPECT_EQ(dialog.sys, (std::vector<int>{ui::IDM_ABOUTBOX}));
}

TEST_F(UiDialogTest, EmptyAboutTextLeavesTheMenuOut) {
    SampleDialog dialog;
    ASSERT_TRUE(dialog.CreateFromTemplate(nullptr, kTemplate));
    // About is the only item of this menu, so taking its text away leaves nothing to show.
    EXPECT_EQ(dialog.GetContextMenuItems().size(), 1u);
    dialog.SetAboutMenuText(L"");
    EXPECT_TRUE(dialog.GetContextMenuItems().empty());
    // The hook holds a reference to this local, so it must be cleared before the test returns.
    int asked = 0;
    ui::SetContextMenuHook([&asked](ui::Dialog*, POINT) {
        ++asked;
        return ui::IDM_ABOUTBOX;
    });
    dialog.ShowContextMenu(POINT{20, 20});
    ui::SetContextMenuHook(nullptr);
    // Second try, now without a hook: the backend stands ready to choose About, so a menu shown
    // either way would leave a trace in asked, Menus() or dialog.sys.
    backend.SetMenuAnswer(ui::IDM_ABOUTBOX);
    dialog.ShowContextMenu(POINT{20, 20});
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(backend.Menus().empty());
    EXPECT_TRUE(dialog.sys.empty());
}

}  // namespace
