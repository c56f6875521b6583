// The sample template dialog acts alike on the fake backend and on screen (wxWidgets under a
// virtual X server): ids and dialog units, timers, the key filter, focus loss, message boxes,
// the "About" command, and the balloon pop-up that is shaped and never takes the focus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/choice.h>
#include <wx/fontutil.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreenPixels.h"
#include "sttool/chart/CWaveWnd.h"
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
    virtual ~Drive() = default;
    virtual ui::Backend& Backend() = 0;
    // Lets time pass: on screen until done() holds (a generous bound against hangs), on the
    // fake clock by the given time.
    virtual bool Pass(uint32_t fakeMs, const std::function<bool()>& done = nullptr) = 0;
    // Keys typed into the focused control.
    virtual void Type(const std::wstring& text) = 0;
    // Text put in by the control itself (a paste), no key handler seeing it.
    virtual void Paste(ui::Window* edit, const std::wstring& text) = 0;
    virtual void Click(ui::Window* button) = 0;
    virtual void RightClick(ui::Dialog* dialog, POINT screen) = 0;
    // The rectangle the control has where it is shown (parent's client coordinates).
    virtual RECT ShownRect(ui::Window* window) = 0;
    // The text the control shows.
    virtual std::wstring ShownText(ui::Window* window) = 0;
    virtual HRGN Region(ui::Window* window) = 0;
    virtual int Opacity(ui::Window* window) = 0;
    // The items a drop-down list shows; the user choosing one.
    virtual std::vector<std::wstring> ShownItems(ui::Window* list) = 0;
    virtual void Choose(ui::Window* list, int index) = 0;
};

class FakeDrive : public Drive {
public:
    ui::Backend& Backend() override { return mBackend; }
    bool Pass(uint32_t fakeMs, const std::function<bool()>& done) override {
        mBackend.Advance(fakeMs);
        return !done || done();
    }
    void Type(const std::wstring& text) override { mBackend.TypeText(nullptr, text); }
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

class WxDrive : public Drive {
public:
    ui::Backend& Backend() override { return mBackend; }
    ui::WxBackend& Wx() { return mBackend; }
    bool Pass(uint32_t fakeMs, const std::function<bool()>& done) override {
        if (!done) {
            mBackend.RunFor(fakeMs);
            return true;
        }
        return mBackend.RunUntil(done, 10000 + fakeMs);
    }
    void Type(const std::wstring& text) override {
        for (wchar_t c : text) {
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
        native->SetInsertionPointEnd();
        native->WriteText(wxString(text.c_str()));
    }
    void Click(ui::Window* button) override {
        wxWindow* native = mBackend.GetNative(button);
        ASSERT_NE(native, nullptr);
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
        if (native == nullptr) return RECT{-1, -1, -1, -1};
        const wxRect r = native->GetRect();
        return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    }
    std::wstring ShownText(ui::Window* window) override {
        wxWindow* native = mBackend.GetNative(window);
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
        native->SetSelection(index);
        wxCommandEvent choice(wxEVT_CHOICE, native->GetId());
        choice.SetInt(index);
        choice.SetEventObject(native);
        native->GetEventHandler()->ProcessEvent(choice);
    }

private:
    ui::WxBackend mBackend;
};

class SampleDialogTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "wx") {
            if (!ui::WxBackend::OpenToolkit()) GTEST_SKIP() << "no display";
            drive = std::make_unique<WxDrive>();
        } else {
            drive = std::make_unique<FakeDrive>();
        }
        ui::SetBackend(&drive->Backend());
    }
    void TearDown() override {
        ui::SetContextMenuHook(nullptr);
        ui::SetMessageBoxHook(nullptr);
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
        dialog.reset();
        if (auto* wx = dynamic_cast<WxDrive*>(drive.get())) wx->Wx().RunFor(50);
        ui::SetBackend(nullptr);
        drive.reset();
    }
    SampleDialog& Open() {
        dialog = std::make_unique<SampleDialog>();
        EXPECT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
        return *dialog;
    }

    std::unique_ptr<Drive> drive;
    std::unique_ptr<SampleDialog> dialog;
};

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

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
    EXPECT_EQ(d.ticks, (std::vector<UINT>{5, 5, 5}));
    d.KillTimer(5);
    drive->Pass(500);
    EXPECT_EQ(d.ticks.size(), 3u);

    // A letter is refused as it is typed; the limit is checked when the box is left.
    drive->Type(L"\b\b3x00");
    EXPECT_EQ(d.box.GetWindowText(), L"300");
    EXPECT_EQ(drive->ShownText(&d.box), L"300");
    ui::Window* next = d.GetDlgItem(1002);
    next->SetFocus();
    EXPECT_EQ(d.box.GetWindowText(), L"250");
    EXPECT_EQ(drive->ShownText(&d.box), L"250");
    CBalloonWnd& balloon = d.box.GetBalloon();
    const auto messages = balloon.GetMessages();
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
    EXPECT_EQ(d.box.GetWindowText(), L"250");
    EXPECT_EQ(drive->ShownText(&d.box), L"250");
    EXPECT_EQ(balloon.GetMessages()[0].text, L"Invalid character 'a'");

    // The balloon's messages run out and it fades (5 s, then 15 steps of 100 ms).
    EXPECT_TRUE(drive->Pass(7000, [&] { return !balloon.IsShown(); }));
    EXPECT_FALSE(balloon.IsShown());
}

TEST_P(SampleDialogTest, MessageBoxHookAndAboutCommand) {
    ui::SetInterfaceLanguage(ui::kLanguageEnglish);
    SampleDialog& d = Open();
    std::vector<std::wstring> boxes;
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
        return asked.size() == 1 ? ui::IDM_ABOUTBOX : 0;
    });
    drive->RightClick(&d, at);
    drive->RightClick(&d, at);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].x, at.x);
    EXPECT_EQ(asked[0].y, at.y);
    EXPECT_EQ(d.sys, (std::vector<int>{ui::IDM_ABOUTBOX}));
}

TEST_P(SampleDialogTest, ListKeepsItsOrderAndTellsTheUsersChoice) {
    SampleDialog& d = Open();
    auto* list = dynamic_cast<ui::ComboBox*>(d.GetDlgItem(1003));
    ASSERT_NE(list, nullptr);
    // Sorted as text, without regard to case.
    for (const wchar_t* port : {L"COM3", L"com10", L"COM1"}) list->AddString(port);
    const std::vector<std::wstring> sorted{L"COM1", L"com10", L"COM3"};
    EXPECT_EQ(list->GetItems(), sorted);
    EXPECT_EQ(drive->ShownItems(list), sorted);
    EXPECT_EQ(list->SetCurSel(2), 2);
    EXPECT_EQ(drive->ShownText(list), L"COM3");
    EXPECT_EQ(list->SetCurSel(7), ui::CB_ERR);
    EXPECT_EQ(drive->ShownText(list), L"");
    EXPECT_TRUE(d.commands.empty());

    drive->Choose(list, 1);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(list->GetWindowText(), L"com10");
    EXPECT_EQ(d.commands, (std::vector<std::pair<int, int>>{{1003, ui::CBN_SELCHANGE}}));
    list->ResetContent();
    EXPECT_TRUE(drive->ShownItems(list).empty());
    EXPECT_EQ(list->GetCurSel(), ui::CB_ERR);
}

INSTANTIATE_TEST_SUITE_P(Backends, SampleDialogTest, testing::Values("fake", "wx"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// On screen only: what the X server shows and which fonts the native controls draw with.
class WxScreenTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ui::WxBackend::OpenToolkit()) GTEST_SKIP() << "no display";
        backend = std::make_unique<ui::WxBackend>();
        ui::SetBackend(backend.get());
    }
    void TearDown() override {
        if (!backend) return;
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
        dialog.reset();
        backend->RunFor(50);
        ui::SetBackend(nullptr);
        backend.reset();
    }
    std::unique_ptr<ui::WxBackend> backend;
    std::unique_ptr<SampleDialog> dialog;
};

TEST_F(WxScreenTest, BalloonIsShapedOnTopAndLeavesTheFocus) {
    dialog = std::make_unique<SampleDialog>();
    ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    backend->RunFor(200);
    ui::Window* next = dialog->GetDlgItem(1002);
    wxWindow* focusBefore = wxWindow::FindFocus();
    dialog->box.SetFocus();
    dialog->box.TextChangedByControl(L"300");
    next->SetFocus();
    CBalloonWnd& balloon = dialog->box.GetBalloon();
    ASSERT_TRUE(balloon.IsShown());
    wxWindow* popup = backend->GetNative(&balloon);
    ASSERT_NE(popup, nullptr);
    // Painted and mapped before the screen is read.
    backend->RunFor(300);
    EXPECT_TRUE(popup->IsShownOnScreen());
    EXPECT_EQ(backend->GetFocus(), next);
    const wxWindow* focusNow = wxWindow::FindFocus();
    EXPECT_NE(focusNow, popup);
    if (focusBefore != nullptr) {
        EXPECT_EQ(focusNow, backend->GetNative(next));
    }

    const wxPoint at = popup->GetScreenPosition();
    const SIZE size = balloon.GetSize();
    ASSERT_GT(size.cx, 60);
    const std::vector<uint32_t> screen = ScreenPixels(at.x, at.y, size.cx, size.cy);
    ASSERT_EQ(screen.size(), static_cast<size_t>(size.cx) * size.cy);
    auto pixel = [&](int x, int y) { return screen[static_cast<size_t>(y) * size.cx + x]; };
    // Inside the box: the balloon's white; its top-right corner and the left of the pointer lie
    // outside the shape, where the key colour must not show.
    EXPECT_EQ(pixel(size.cx / 2, 24), 0xFFFFFFu);
    for (POINT p : {POINT{size.cx - 1, 0}, POINT{5, 5}, POINT{0, size.cy - 1}, POINT{size.cx - 1, size.cy - 1}})
        EXPECT_NE(pixel(p.x, p.y), 0xFF0000u) << p.x << "," << p.y;
}

TEST_F(WxScreenTest, EveryTextHasGlyphsInTheNativeFonts) {
    for (int language : {ui::kLanguageEnglish, ui::kLanguageChinese}) {
        ui::SetInterfaceLanguage(language);
        dialog = std::make_unique<SampleDialog>();
        ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
        PangoFontMap* fonts = pango_cairo_font_map_get_default();
        PangoContext* context = pango_font_map_create_context(fonts);
        std::vector<std::wstring> extra;
        for (const auto& entry : zolt_test::kSampleStrings)
            extra.push_back(ui::LoadStringFromTable(zolt_test::kSampleStrings, 2, entry.id));
        for (ui::Window* control : dialog->GetChildren()) {
            wxWindow* native = backend->GetNative(control);
            ASSERT_NE(native, nullptr);
            const wxFont font = native->GetFont();
            const wxNativeFontInfo* info = font.GetNativeFontInfo();
            ASSERT_NE(info, nullptr);
            std::vector<std::wstring> texts = extra;
            texts.push_back(control->GetWindowText());
            for (const std::wstring& text : texts) {
                PangoLayout* layout = pango_layout_new(context);
                pango_layout_set_font_description(layout, info->description);
                const std::string utf8 = wxString(text.c_str()).utf8_string();
                pango_layout_set_text(layout, utf8.c_str(), -1);
                EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << utf8;
                g_object_unref(layout);
            }
        }
        g_object_unref(context);
        dialog.reset();
    }
}

TEST_F(WxScreenTest, ModalLoopRunsUntilEndedOrClosed) {
    // Ended from its own timer on the third tick.
    struct TimedDialog : SampleDialog {
        void OnTimer(UINT id) override {
            SampleDialog::OnTimer(id);
            if (ticks.size() == 3) {
                ui::GetBackend().EndModalLoop(this, ui::IDOK);
                // A second end, and the window going, keep the first code.
                ui::GetBackend().EndModalLoop(this, ui::IDNO);
            }
        }
    };
    auto timed = std::make_unique<TimedDialog>();
    ASSERT_TRUE(timed->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    EXPECT_EQ(ui::GetBackend().RunModalLoop(timed.get()), ui::IDOK);
    EXPECT_EQ(timed->ticks.size(), 3u);
    timed.reset();

    // The close box of a window that does not answer Cancel takes it away: the loop ends.
    struct PlainDialog : ui::Dialog {
        ~PlainDialog() override { DestroyWindow(); }
    } plain;
    ASSERT_TRUE(plain.CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    wxWindow* native = backend->GetNative(&plain);
    ASSERT_NE(native, nullptr);
    native->CallAfter([native] { native->Close(); });
    EXPECT_EQ(ui::GetBackend().RunModalLoop(&plain), ui::IDCANCEL);
    EXPECT_FALSE(plain.IsCreated());
}

// The visible message box of the toolkit, answered with a response, after noting its text.
void AnswerMessageBox(GtkResponseType response, std::string* text) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        gchar* shown = nullptr;
        g_object_get(w->data, "text", &shown, nullptr);
        *text = shown != nullptr ? shown : "";
        g_free(shown);
        gtk_dialog_response(GTK_DIALOG(w->data), response);
    }
    g_list_free(windows);
}

TEST_F(WxScreenTest, MessageBoxWithoutHookIsTheToolkitsAndGivesTheButton) {
    ui::SetInterfaceLanguage(ui::kLanguageEnglish);
    dialog = std::make_unique<SampleDialog>();
    ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    backend->RunFor(100);
    struct Case {
        UINT type;
        GtkResponseType press;
        int answer;
    } cases[] = {
        {ui::MB_OK | ui::MB_ICONINFORMATION, GTK_RESPONSE_OK, ui::IDOK},
        {ui::MB_OKCANCEL | ui::MB_ICONWARNING, GTK_RESPONSE_CANCEL, ui::IDCANCEL},
        {ui::MB_YESNO | ui::MB_ICONERROR, GTK_RESPONSE_YES, ui::IDYES},
        {ui::MB_YESNO, GTK_RESPONSE_NO, ui::IDNO},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Answered from the box's own loop, once it is up.
        wxTheApp->CallAfter([&] { AnswerMessageBox(c.press, &shown); });
        EXPECT_EQ(ui::MessageBox(dialog.get(), L"打开失败 Open failed", L"Sensor test", c.type), c.answer) << c.type;
        EXPECT_EQ(shown, "打开失败 Open failed");
    }
}

// Picks the item with the given label in the toolkit's visible pop-up menu; the labels seen.
void ChooseMenuItem(const std::string& label, std::vector<std::string>* seen) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (child == nullptr || !GTK_IS_MENU(child) || !gtk_widget_get_visible(child)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        GtkWidget* chosen = nullptr;
        for (GList* i = items; i != nullptr; i = i->next) {
            const gchar* text = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
            seen->push_back(text != nullptr ? text : "");
            if (seen->back() == label) chosen = GTK_WIDGET(i->data);
        }
        g_list_free(items);
        if (chosen != nullptr) gtk_menu_shell_activate_item(GTK_MENU_SHELL(child), chosen, TRUE);
        else gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    }
    g_list_free(windows);
}

TEST_F(WxScreenTest, ContextMenuWithoutHookCarriesAboutAsCommand16) {
    ui::SetInterfaceLanguage(ui::kLanguageChinese);
    dialog = std::make_unique<SampleDialog>();
    ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    dialog->SetAboutMenuText(L"关于(&A)...");
    backend->RunFor(100);
    wxWindow* native = backend->GetNative(dialog.get());
    ASSERT_NE(native, nullptr);
    for (const char* pick : {"关于(_A)...", "none"}) {
        std::vector<std::string> seen;
        const std::string label = pick;
        wxTheApp->CallAfter([&] { ChooseMenuItem(label, &seen); });
        const POINT at = dialog->ClientToScreen(POINT{30, 30});
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, native->GetId(), wxPoint(at.x, at.y));
        menu.SetEventObject(native);
        native->GetEventHandler()->ProcessEvent(menu);
        EXPECT_EQ(seen, (std::vector<std::string>{"关于(_A)..."}));
    }
    EXPECT_EQ(dialog->sys, (std::vector<int>{ui::IDM_ABOUTBOX}));
}

TEST_F(WxScreenTest, RealKeysAreJudgedBeforeTheControlInsertsThem) {
    dialog = std::make_unique<SampleDialog>();
    ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    wxWindow* top = backend->GetNative(dialog.get());
    top->Raise();
    backend->RunFor(300);
    auto* edit = dynamic_cast<wxTextCtrl*>(backend->GetNative(&dialog->box));
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    backend->RunFor(200);
    if (wxWindow::FindFocus() != edit) GTEST_SKIP() << "the server gives the window no keyboard focus";
    // Keys through the X server: the letter is refused before GTK puts it in.
    wxUIActionSimulator keys;
    keys.Char(WXK_BACK);
    keys.Char(WXK_BACK);
    keys.Text("3x0");
    EXPECT_TRUE(backend->RunUntil([&] { return dialog->box.GetWindowText() == L"30"; }, 5000));
    backend->RunFor(100);
    EXPECT_EQ(edit->GetValue(), "30");
    EXPECT_EQ(dialog->box.GetWindowText(), L"30");
    ASSERT_FALSE(dialog->box.GetBalloon().GetMessages().empty());
    EXPECT_EQ(dialog->box.GetBalloon().GetMessages()[0].text, L"Invalid character 'x'");
    // Tab reaches the box, which moves the focus on itself.
    keys.Char(WXK_TAB);
    EXPECT_TRUE(backend->RunUntil([&] { return backend->GetFocus() == dialog->GetDlgItem(1002); }, 5000));
    EXPECT_EQ(wxWindow::FindFocus(), backend->GetNative(dialog->GetDlgItem(1002)));
}

TEST_F(WxScreenTest, PointerOnTheBalloonsCloseButtonHidesIt) {
    dialog = std::make_unique<SampleDialog>();
    ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    backend->RunFor(200);
    dialog->box.TextChangedByControl(L"300");
    dialog->GetDlgItem(1002)->SetFocus();
    CBalloonWnd& balloon = dialog->box.GetBalloon();
    ASSERT_TRUE(balloon.IsShown());
    backend->RunFor(200);
    wxWindow* popup = backend->GetNative(&balloon);
    ASSERT_NE(popup, nullptr);
    const wxPoint at = popup->GetScreenPosition();
    const RECT close = balloon.GetCloseRect();
    wxUIActionSimulator pointer;
    pointer.MouseMove(at.x + 60, at.y + 30);
    backend->RunFor(100);
    pointer.MouseMove(at.x + (close.left + close.right) / 2, at.y + (close.top + close.bottom) / 2);
    backend->RunFor(100);
    pointer.MouseClick();
    EXPECT_TRUE(backend->RunUntil([&] { return !balloon.IsShown(); }, 5000));
    EXPECT_TRUE(balloon.GetMessages().empty());
    EXPECT_FALSE(popup->IsShown());
}

// Left half red, right half blue, in the window layer's colours (red in the low byte).
class Halves : public ui::Window {
public:
    void OnPaint(ui::DC& dc) override {
        const RECT c = GetClientRect();
        dc.FillSolidRect(RECT{0, 0, c.right / 2, c.bottom}, RGB(255, 0, 0));
        dc.FillSolidRect(RECT{c.right / 2, 0, c.right, c.bottom}, RGB(0, 0, 255));
    }
};

TEST_F(WxScreenTest, SelfDrawnWindowsReachTheScreenAndFollowThePointerAndSize) {
    Halves halves;
    dialog = std::make_unique<SampleDialog>();
    dialog->SetItemWindow(1000, &halves);
    ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    CWaveWnd chart;
    ASSERT_TRUE(chart.Create(dialog.get(), 1041, RECT{10, 100, 210, 125}));
    chart.SetSampleCount(64);
    std::vector<short> samples(128, 1000);
    chart.Channel(0).buffer.AddSamples(samples.data(), 128);
    backend->RunFor(300);

    const RECT r = halves.GetWindowRect();
    const POINT origin = halves.ClientToScreen(POINT{0, 0});
    const std::vector<uint32_t> shown = ScreenPixels(origin.x, origin.y, r.right - r.left, r.bottom - r.top);
    ASSERT_FALSE(shown.empty());
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int y : {0, h / 2, h - 1}) {
        EXPECT_EQ(shown[static_cast<size_t>(y) * w + 1], 0xFF0000u) << y;
        EXPECT_EQ(shown[static_cast<size_t>(y) * w + w - 2], 0x0000FFu) << y;
    }

    // The pointer over the chart brings its read-out tip; leaving takes it away.
    wxWindow* native = backend->GetNative(&chart);
    ASSERT_NE(native, nullptr);
    wxMouseEvent move(wxEVT_MOTION);
    move.m_x = 100;
    move.m_y = 12;
    move.SetEventObject(native);
    native->GetEventHandler()->ProcessEvent(move);
    EXPECT_FALSE(chart.GetReadoutText().empty());
    EXPECT_EQ(backend->GetTrackingTip(&chart), chart.GetReadoutText());
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(native);
    native->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(backend->GetTrackingTip(&chart), L"");

    // A dialog resized on screen tells the layer.
    backend->GetNative(dialog.get())->SetClientSize(420, 200);
    EXPECT_TRUE(backend->RunUntil([&] { return dialog->GetWindowRect().right - dialog->GetWindowRect().left == 420; }, 5000));
    EXPECT_EQ(dialog->GetWindowRect().bottom - dialog->GetWindowRect().top, 200);
    chart.DestroyWindow();
    dialog.reset();
}

// The toolkit ends once, after every test of the process.
class ToolkitEnvironment : public testing::Environment {
public:
    void TearDown() override { ui::WxBackend::CloseToolkit(); }
};
testing::Environment* const gToolkit = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
