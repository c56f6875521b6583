// The sample template dialog acts alike on the fake backend and on screen (wxWidgets under a
// virtual X server): ids and dialog units, timers, the key filter, focus loss, message boxes,
// the "About" command, drop-down lists, and the balloon pop-up that is shaped and never takes
// the focus.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sttool/ui/ComboBox.h"
#include "sttool/ui/FakeBackend.h"
#include "sttool/ui/UiLanguage.h"
#include "sttool/uiwx/WxBackend.h"
#include "tests/support/SampleDialog.h"

namespace {

using zolt_test::SampleDialog;

// What a test does to the dialog, on either backend.
class Drive {
public:
    // SampleDialogTest owns its drive through a pointer to this base, so the derived backend is
    // destroyed through it.
    virtual ~Drive() = default;
    virtual ui::Backend& Backend() = 0;
    // Lets time pass: on screen until done() holds (a generous bound against hangs), on the
    // fake clock by the given time.
    virtual bool Pass(uint32_t fakeMs, const std::function<bool()>& done = nullptr) = 0;
    // Keys typed into the focused control.
    virtual void Type(const std::wstring& text) = 0;
    // Text put in by the control itself (a paste), no key handler seeing it.
    virtual void Paste(ui::Window* edit, const std::wstring& text) = 0;
    // The fake sends the button's notification straight to its parent; on screen a toolkit event
    // goes to the native button's handler.
    virtual void Click(ui::Window* button) = 0;
    // The point is in screen coordinates, so a test converts a client point with ClientToScreen
    // first.
    virtual void RightClick(ui::Dialog* dialog, POINT screen) = 0;
    // The rectangle the control has where it is shown (parent's client coordinates).
    virtual RECT ShownRect(ui::Window* window) = 0;
    // The text the control shows.
    virtual std::wstring ShownText(ui::Window* window) = 0;
    // Both drives ask their backend for the region and the opacity; neither reads them off the
    // screen.
    virtual HRGN Region(ui::Window* window) = 0;
    virtual int Opacity(ui::Window* window) = 0;
    // The items a drop-down list shows; the user choosing one.
    virtual std::vector<std::wstring> ShownItems(ui::Window* list) = 0;
    virtual void Choose(ui::Window* list, int index) = 0;
};

// Acts on the ui objects directly and reads results back from them, since no native control stands
// behind them. Nothing here waits: time moves only when Pass advances the backend's clock.
class FakeDrive : public Drive {
public:
    ui::Backend& Backend() override { return mBackend; }
    // The clock moves by the whole amount first and done is asked once afterwards, so fakeMs has
    // to cover everything the test waits for. Without a condition the result is true.
    bool Pass(uint32_t fakeMs, const std::function<bool()>& done) override {
        mBackend.Advance(fakeMs);
        return !done || done();
    }
    void Type(const std::wstring& text) override { mBackend.TypeText(nullptr, text); }
    // The cast is unchecked: the window handed in must be an Edit, as the lists below must be
    // ComboBox objects.
    void Paste(ui::Window* edit, const std::wstring& text) override { static_cast<ui::Edit*>(edit)->Paste(text); }
    void Click(ui::Window* button) override { button->NotifyParent(ui::BN_CLICKED); }
    void RightClick(ui::Dialog* dialog, POINT screen) override { dialog->ShowContextMenu(screen); }
    RECT ShownRect(ui::Window* window) override { return window->GetWindowRect(); }
    std::wstring ShownText(ui::Window* window) override { return window->GetWindowText(); }
    HRGN Region(ui::Window* window) override { return mBackend.GetWindowRegion(window); }
    int Opacity(ui::Window* window) override { return mBackend.GetOpacity(window); }
    std::vector<std::wstring> ShownItems(ui::Window* list) override { return static_cast<ui::ComboBox*>(list)->GetItems(); }
    void Choose(ui::Window* list, int index) override { static_cast<ui::ComboBox*>(list)->SelectByUser(index); }

private:
    ui::FakeBackend mBackend;
};

// Builds toolkit events by hand and passes them to the native control's handler. ProcessEvent
// returns after the handlers have run, so a test can check the outcome on its next line without
// waiting. The ASSERT checks in these void methods leave only the method; the test body goes on
// with a recorded failure.
class WxDrive : public Drive {
public:
    ui::Backend& Backend() override { return mBackend; }
    ui::WxBackend& Wx() { return mBackend; }
    // Without a condition the event loop runs for the given time. With one it stops as soon as
    // done() holds, at the latest after 10 s more than the fake time: Pass(7000, done) may take 17
    // s on a slow machine.
    bool Pass(uint32_t fakeMs, const std::function<bool()>& done) override {
        if (!done) {
            mBackend.RunFor(fakeMs);
            return true;
        }
        return mBackend.RunUntil(done, 10000 + fakeMs);
    }
    void Type(const std::wstring& text) override {
        for (wchar_t c : text) {
            // The focus is looked up again for every character, because handling one key may move
            // it to another control.
            wxWindow* native = mBackend.GetNative(mBackend.GetFocus());
            ASSERT_NE(native, nullptr);
            wxKeyEvent key(wxEVT_CHAR);
            key.m_keyCode = c;
            key.m_uniChar = c;
            key.SetEventObject(native);
            key.SetId(native->GetId());
            native->GetEventHandler()->ProcessEvent(key);
        }
    }
    void Paste(ui::Window* edit, const std::wstring& text) override {
        auto* native = dynamic_cast<wxTextCtrl*>(mBackend.GetNative(edit));
        ASSERT_NE(native, nullptr);
        // The text goes in at the caret, so moving it to the end makes this an append: "250" with
        // "a1" pasted becomes "250a1" before the dialog checks it.
        native->SetInsertionPointEnd();
        native->WriteText(wxString(text.c_str()));
    }
    void Click(ui::Window* button) override {
        wxWindow* native = mBackend.GetNative(button);
        ASSERT_NE(native, nullptr);
        // Id and event object are both filled in, as handlers may be bound by id or ask the event
        // for its sender.
        wxCommandEvent click(wxEVT_BUTTON, native->GetId());
        click.SetEventObject(native);
        native->GetEventHandler()->ProcessEvent(click);
    }
    void RightClick(ui::Dialog* dialog, POINT screen) override {
        wxWindow* native = mBackend.GetNative(dialog);
        ASSERT_NE(native, nullptr);
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, native->GetId(), wxPoint(screen.x, screen.y));
        menu.SetEventObject(native);
        native->GetEventHandler()->ProcessEvent(menu);
    }
    RECT ShownRect(ui::Window* window) override {
        wxWindow* native = mBackend.GetNative(window);
        // A control without a native window gives a rectangle that no laid-out control has, so the
        // comparison fails instead of crashing.
        if (native == nullptr) return RECT{-1, -1, -1, -1};
        const wxRect r = native->GetRect();
        // Right and bottom are exclusive: x 10 with width 30 gives right 40, the same convention
        // as the rectangles compared with it.
        return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    }
    std::wstring ShownText(ui::Window* window) override {
        wxWindow* native = mBackend.GetNative(window);
        // A text box and a drop-down list don't keep their content in the label, so those two
        // kinds are tried first; other controls show their label.
        if (auto* edit = dynamic_cast<wxTextCtrl*>(native)) return edit->GetValue().ToStdWstring();
        if (auto* list = dynamic_cast<wxChoice*>(native)) return list->GetStringSelection().ToStdWstring();
        return native != nullptr ? native->GetLabel().ToStdWstring() : L"<none>";
    }
    HRGN Region(ui::Window* window) override { return mBackend.GetWindowRegion(window); }
    int Opacity(ui::Window* window) override { return mBackend.GetOpacity(window); }
    std::vector<std::wstring> ShownItems(ui::Window* list) override {
        std::vector<std::wstring> items;
        if (auto* native = dynamic_cast<wxChoice*>(mBackend.GetNative(list)))
            for (const wxString& item : native->GetStrings()) items.push_back(item.ToStdWstring());
        return items;
    }
    void Choose(ui::Window* list, int index) override {
        auto* native = dynamic_cast<wxChoice*>(mBackend.GetNative(list));
        ASSERT_NE(native, nullptr);
        // SetSelection changes the list without raising an event, so the choice event a user would
        // cause is sent by hand below.
        native->SetSelection(index);
        wxCommandEvent choice(wxEVT_CHOICE, native->GetId());
        choice.SetInt(index);
        choice.SetEventObject(native);
        native->GetEventHandler()->ProcessEvent(choice);
    }

private:
    ui::WxBackend mBackend;
};

// Runs each test once per backend, named by the parameter. The fixture owns both the drive and the
// dialog, so the dialog outlives the test body and TearDown decides the order in which they go.
class SampleDialogTest : public testing::TestWithParam<const char*> {
protected:
    // The toolkit has to be open before a WxBackend is built, and the backend installed before a
    // test creates its dialog. Without a display the test is skipped here with no drive set;
    // TearDown still runs and copes with the null pointer.
    void SetUp() override {
        if (std::string(GetParam()) == "wx") {
            if (!ui::WxBackend::OpenToolkit()) GTEST_SKIP() << "no display";
            drive = std::make_unique<WxDrive>();
        } else {
            drive = std::make_unique<FakeDrive>();
        }
        ui::SetBackend(&drive->Backend());
    }
    // The order matters. The hooks go first, as they refer to locals of a test body that has
    // ended. The dialog is destroyed while its backend is still installed, then the event loop
    // runs briefly for what closing left pending. Only after the backend is uninstalled is the
    // drive that owns it deleted. The language is global and would otherwise leak into the next
    // test.
    void TearDown() override {
        ui::SetContextMenuHook(nullptr);
        ui::SetMessageBoxHook(nullptr);
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
        dialog.reset();
        if (auto* wx = dynamic_cast<WxDrive*>(drive.get())) wx->Wx().RunFor(50);
        ui::SetBackend(nullptr);
        drive.reset();
    }
    // The creation check is an EXPECT because an ASSERT can't be used in a function that returns a
    // value.
    SampleDialog& Open() {
        dialog = std::make_unique<SampleDialog>();
        EXPECT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
        return *dialog;
    }

    // Declared before the dialog, so that even plain member destruction would remove the dialog
    // first.
    std::unique_ptr<Drive> drive;
    std::unique_ptr<SampleDialog> dialog;
};

// Comparing rectangles as text makes a failed check print the numbers, such as "0,0,30,14", on
// both sides.
std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The item table gives the expected ids, positions and Chinese captions. No language is set here:
// the test relies on Chinese being in force, which TearDown restores after each test.
TEST_P(SampleDialogTest, ItemsByIdWhereTheDialogUnitsPutThem) {
    SampleDialog& d = Open();
    for (const auto& item : zolt_test::kSampleItems) {
        ui::Window* control = d.GetDlgItem(item.id);
        ASSERT_NE(control, nullptr) << item.id;
        RECT shown = drive->ShownRect(control), wanted = ui::MapDialogRect(item.dialogUnits);
        // A closed drop-down list is as high as its font needs; the template's height holds the list.
        if (item.kind == ui::WINDOW_COMBOBOX) shown.bottom = wanted.bottom;
        EXPECT_EQ(RectText(shown), RectText(wanted)) << item.id;
        EXPECT_EQ(drive->ShownText(control), item.chinese) << item.id;
    }
    // The item with id 1001 is the dialog's own member and not a separate object, and it has the
    // focus once the dialog is open.
    EXPECT_EQ(d.GetDlgItem(1001), &d.box);
    EXPECT_EQ(drive->Backend().GetFocus(), &d.box);
    if (auto* wx = dynamic_cast<WxDrive*>(drive.get())) {
        // The native controls carry the template's ids, the dialog its client size.
        wxWindow* top = wx->Wx().GetNative(&d);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->FindWindow(1002), wx->Wx().GetNative(d.GetDlgItem(1002)));
        EXPECT_EQ(top->GetClientSize(), wxSize(300, 130));
    }
}

TEST_P(SampleDialogTest, TimersKeysFocusLossAndPaste) {
    SampleDialog& d = Open();
    EXPECT_TRUE(drive->Pass(175, [&] { return d.ticks.size() >= 3; }));
    // Exactly three ticks after 175 ms on the fake clock. After KillTimer another 500 ms must add
    // none.
    EXPECT_EQ(d.ticks, (std::vector<UINT>{5, 5, 5}));
    d.KillTimer(5);
    drive->Pass(500);
    EXPECT_EQ(d.ticks.size(), 3u);

    // A letter is refused as it is typed; the limit is checked when the box is left.
    drive->Type(L"\b\b3x00");
    // The x is dropped as it is typed, which leaves 3, 0, 0. The result is over the limit of 250
    // and still stands, because the focus has not moved yet.
    EXPECT_EQ(d.box.GetWindowText(), L"300");
    EXPECT_EQ(drive->ShownText(&d.box), L"300");
    ui::Window* next = d.GetDlgItem(1002);
    // Leaving the box triggers the limit check, which replaces 300 by 250 both in the ui object
    // and in the shown control.
    next->SetFocus();
    EXPECT_EQ(d.box.GetWindowText(), L"250");
    EXPECT_EQ(drive->ShownText(&d.box), L"250");
    CBalloonWnd& balloon = d.box.GetBalloon();
    const auto messages = balloon.GetMessages();
    // The newest message comes first: the x was refused before the limit was checked, so its
    // message is second.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, L"最大值 Must <= 250");
    EXPECT_EQ(messages[1].text, L"Invalid character 'x'");
    EXPECT_NE(drive->Region(&balloon), nullptr);
    EXPECT_EQ(drive->Opacity(&balloon), 255);
    EXPECT_TRUE(balloon.IsShown());
    // The balloon came up without taking the focus.
    EXPECT_EQ(drive->Backend().GetFocus(), next);

    // A paste is checked whole: refused characters bring the old text back.
    drive->Paste(&d.box, L"a1");
    // "250a1" is refused as a whole; the valid 1 is not kept either.
    EXPECT_EQ(d.box.GetWindowText(), L"250");
    EXPECT_EQ(drive->ShownText(&d.box), L"250");
    EXPECT_EQ(balloon.GetMessages()[0].text, L"Invalid character 'a'");

    // The balloon's messages run out and it fades (5 s, then 15 steps of 100 ms).
    EXPECT_TRUE(drive->Pass(7000, [&] { return !balloon.IsShown(); }));
    // The fade ends after 5000 + 15 * 100 = 6500 ms, so the fake clock's single check at 7000 ms
    // falls behind it.
    EXPECT_FALSE(balloon.IsShown());
}

TEST_P(SampleDialogTest, MessageBoxHookAndAboutCommand) {
    // Set before the dialog opens, as the message text expected below is the English one.
    ui::SetInterfaceLanguage(ui::kLanguageEnglish);
    SampleDialog& d = Open();
    std::vector<std::wstring> boxes;
    // The hook answers in place of a message box, so nothing waits for a user; its return value is
    // what the dialog records as the answer.
    ui::SetMessageBoxHook([&](ui::Window* owner, const std::wstring& text, const std::wstring&, UINT) {
        EXPECT_EQ(owner, &d);
        boxes.push_back(text);
        return ui::IDCANCEL;
    });
    drive->Click(d.GetDlgItem(1));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Open failed"}));
    EXPECT_EQ(d.answers, (std::vector<int>{ui::IDCANCEL}));

    const POINT at = d.ClientToScreen(POINT{20, 20});
    std::vector<POINT> asked;
    ui::SetContextMenuHook([&](ui::Dialog* dialog, POINT screen) {
        EXPECT_EQ(dialog, &d);
        asked.push_back(screen);
        // The first menu picks the About command, the second returns 0 for nothing chosen. Two
        // menus with one recorded command show that a dismissed menu sends none.
        return asked.size() == 1 ? ui::IDM_ABOUTBOX : 0;
    });
    drive->RightClick(&d, at);
    drive->RightClick(&d, at);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].x, at.x);
    EXPECT_EQ(asked[0].y, at.y);
    EXPECT_EQ(d.sys, (std::vector<int>{ui::IDM_ABOUTBOX}));
}

// Checks the ui object and the shown list side by side, so that sorting, selection and clearing
// cannot drift apart between them.
TEST_P(SampleDialogTest, ListKeepsItsOrderAndTellsTheUsersChoice) {
    SampleDialog& d = Open();
    auto* list = dynamic_cast<ui::ComboBox*>(d.GetDlgItem(1003));
    ASSERT_NE(list, nullptr);
    // Sorted as text, without regard to case.
    for (const wchar_t* port : {L"COM3", L"com10", L"COM1"}) list->AddString(port);
    // Text order, not number order: "com10" stands before "COM3" because 1 sorts before 3, and
    // after "COM1", which is its prefix.
    const std::vector<std::wstring> sorted{L"COM1", L"com10", L"COM3"};
    EXPECT_EQ(list->GetItems(), sorted);
    EXPECT_EQ(drive->ShownItems(list), sorted);
    EXPECT_EQ(list->SetCurSel(2), 2);
    EXPECT_EQ(drive->ShownText(list), L"COM3");
    // An index past the end returns CB_ERR and also clears the selection, so the shown text
    // becomes empty.
    EXPECT_EQ(list->SetCurSel(7), ui::CB_ERR);
    EXPECT_EQ(drive->ShownText(list), L"");
    // Selecting from code sends no notification; only the user's choice below does.
    EXPECT_TRUE(d.commands.empty());

    drive->Choose(list, 1);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(list->GetWindowText(), L"com10");
    EXPECT_EQ(d.commands, (std::vector<std::pair<int, int>>{{1003, ui::CBN_SELCHANGE}}));
    list->ResetContent();
    EXPECT_TRUE(drive->ShownItems(list).empty());
    EXPECT_EQ(list->GetCurSel(), ui::CB_ERR);
}

// The parameter becomes the last part of the test's name, for example ".../fake", so one backend
// can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Backends, SampleDialogTest, testing::Values("fake", "wx"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The toolkit ends once, after every test of the process.
class ToolkitEnvironment : public testing::Environment {
public:
    void TearDown() override { ui::WxBackend::CloseToolkit(); }
};
// Registered during static initialisation, before the tests start. The test framework takes
// ownership of the object, so it is not deleted here.
testing::Environment* const gToolkit = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
