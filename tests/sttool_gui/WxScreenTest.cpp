// The window layer on screen only: what the X server shows (the balloon's shape, self-drawn
// windows' colours), the toolkit's own message box and context menu, modal loops, real keys and
// pointer clicks, and the native fonts' glyphs for every text.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScreenInput.h"
#include "ScreenMenus.h"
#include "ScreenPixels.h"
#include "common/base/WindowMessage.h"
#include "sttool/chart/CWaveWnd.h"
#include "sttool/ui/UiLanguage.h"
#include "sttool/uiwx/WxBackend.h"
#include "tests/support/SampleDialog.h"
#include "tests/support/TempFolder.h"

namespace {

using zolt_test::SampleDialog;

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

TEST_F(WxScreenTest, BalloonGoesWhenItsDialogIsHiddenOrMinimised) {
    struct Case {
        const char* name;
        int how;
    } cases[] = {{"hidden", ui::SW_HIDE}, {"minimised", ui::SW_MINIMIZE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<SampleDialog>();
        ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
        backend->RunFor(200);
        // Its messages outlast every wait here: only the owner rule takes the balloon away.
        dialog->box.GetBalloon().mDisplayTime = 600000;
        dialog->box.SetFocus();
        dialog->box.TextChangedByControl(L"300");
        dialog->GetDlgItem(1002)->SetFocus();
        CBalloonWnd& balloon = dialog->box.GetBalloon();
        wxWindow* popup = backend->GetNative(&balloon);
        ASSERT_NE(popup, nullptr);
        // Generous waits: only a balloon that never comes or never goes fails.
        ASSERT_TRUE(backend->RunUntil([&] { return IsViewableOnScreen(popup->GetHandle()); }, 10000));
        dialog->ShowWindow(c.how);
        EXPECT_TRUE(backend->RunUntil([&] { return !IsViewableOnScreen(popup->GetHandle()); }, 10000));
        EXPECT_FALSE(balloon.IsShown());
        EXPECT_TRUE(balloon.GetMessages().empty());
        dialog.reset();
        backend->RunFor(50);
    }
}

// The window manager (openbox) takes the dialog out of sight in its own ways, asked through the
// X server as a user's tools ask: the balloon over it goes too, and comes again once the dialog
// is back and has a new message.
TEST_F(WxScreenTest, BalloonGoesWhenTheWindowManagerHidesItsDialog) {
    TempFolder managerFiles;
    WindowManager manager(managerFiles.path());
    ASSERT_TRUE(manager.Ready()) << ReadText(managerFiles / "openbox.log");
    struct Case {
        const char* name;
        bool (*hide)(unsigned long dialog);
        bool (*bringBack)(unsigned long dialog);
    } cases[] = {
        {"another workspace", [](unsigned long) { return SwitchWorkspace(1); }, [](unsigned long) { return SwitchWorkspace(0); }},
        {"minimised", MinimiseXWindow, ActivateXWindow},
        {"unmapped by another client", UnmapXWindow, MapXWindow},
        // As many window managers leave a workspace: the frame goes, the window in it stays
        // mapped and is marked neither hidden nor iconic, so no toolkit event tells of it (here
        // openbox's frame goes and comes back behind its back).
        {"its frame unmapped", [](unsigned long w) { return UnmapXWindow(FrameOfXWindow(w)); },
         [](unsigned long w) { return MapXWindowPastWindowManager(FrameOfXWindow(w)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<SampleDialog>();
        ASSERT_TRUE(dialog->CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
        auto* top = dynamic_cast<wxTopLevelWindow*>(backend->GetNative(dialog.get()));
        ASSERT_NE(top, nullptr);
        const unsigned long xid = XWindowOf(top->GetHandle());
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(xid).viewable; }, 10000));
        // Its messages outlast every wait here: only the owner rule takes the balloon away.
        dialog->box.GetBalloon().mDisplayTime = 600000;
        auto raiseBalloon = [&](const wchar_t* value) {
            dialog->box.SetFocus();
            dialog->box.TextChangedByControl(value);
            dialog->GetDlgItem(1002)->SetFocus();
        };
        raiseBalloon(L"300");
        wxWindow* popup = backend->GetNative(&dialog->box.GetBalloon());
        ASSERT_NE(popup, nullptr);
        // Generous waits: only a balloon that never comes or never goes fails.
        ASSERT_TRUE(backend->RunUntil([&] { return IsViewableOnScreen(popup->GetHandle()); }, 10000));
        ASSERT_TRUE(c.hide(xid));
        EXPECT_TRUE(backend->RunUntil([&] { return !ReadXWindow(xid).viewable; }, 10000));
        EXPECT_TRUE(backend->RunUntil([&] { return !IsViewableOnScreen(popup->GetHandle()); }, 10000));
        ASSERT_TRUE(c.bringBack(xid));
        // Back on screen, and the toolkit has read all the server told it until then.
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(xid).viewable && !top->IsIconized(); }, 10000));
        ASSERT_TRUE(backend->RunUntil([] { return !ToolkitHasUnreadXEvents(); }, 10000));
        raiseBalloon(L"400");
        EXPECT_TRUE(backend->RunUntil([&] { return IsViewableOnScreen(popup->GetHandle()); }, 10000));
        // It stays while the dialog is in sight.
        backend->RunFor(300);
        EXPECT_TRUE(IsViewableOnScreen(popup->GetHandle()));
        dialog.reset();
        backend->RunFor(50);
    }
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

// A window that takes 30 ms to draw and asks to be drawn again each time keeps the loop from
// ever being idle, as a loaded machine does.
class EndlessRedraw : public ui::Window {
public:
    void OnPaint(ui::DC& dc) override {
        dc.FillSolidRect(GetClientRect(), RGB(0, 128, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++paints;
        Invalidate(false);
    }
    std::atomic<int> paints{0};
};

TEST_F(WxScreenTest, PostedMessagesReachABusyModalLoop) {
    static constexpr UINT kClose = 0x0010;
    struct BusyDialog : SampleDialog {
        void OnMessage(const MSG& msg) override {
            if (msg.message == kClose) ui::GetBackend().EndModalLoop(this, ui::IDOK);
        }
        void OnTimer(UINT id) override {
            // The watchdog: the posted close never came.
            if (id == 9) ui::GetBackend().EndModalLoop(this, ui::IDCANCEL);
        }
    };
    EndlessRedraw busy;
    BusyDialog dialog;
    dialog.SetItemWindow(1000, &busy);
    ASSERT_TRUE(dialog.CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
    dialog.SetTimer(9, 20000);
    const HWND handle = dialog.GetSafeHwnd();
    std::thread poster([&busy, handle] {
        while (busy.paints < 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PostMessageW(handle, kClose, 0, 0);
    });
    EXPECT_EQ(ui::GetBackend().RunModalLoop(&dialog), ui::IDOK);
    poster.join();
    dialog.DestroyWindow();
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

}  // namespace
