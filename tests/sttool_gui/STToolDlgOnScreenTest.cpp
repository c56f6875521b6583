// The main dialog on the wx backend driven by real input through the X server: pointer clicks on
// Start and Stop, thresholds typed at the caret and over a selection, the window closed by the
// window manager, selections of unfocused boxes, the window resized (geometry and fonts), About
// from a right click, with and without a window manager, and what the screen's paints cost while a
// sensor reports.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/popupwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CountedAllocations.h"
#include "ScreenInput.h"
#include "ScreenMenus.h"
#include "ScreenPixels.h"
#include "sttool/app/AppConfig.h"
#include "sttool/controls/CDigitalEdit.h"
#include "sttool/dialog/CZOLT_ZyphK207_STToolDlg.h"
#include "sttool/dialog/STToolDlgTemplate.h"
#include "sttool/ui/Dialog.h"
#include "sttool/ui/UiLanguage.h"
#include "sttool/uiwx/WxBackend.h"
#include "tests/support/DrawnLine.h"
#include "tests/support/PtyPair.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/SerialLinkFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"

namespace {

// Pushed onto a toolkit window: counts its paints and the allocations made in each paint after
// the first (the first makes the window's retained pixels).
class PaintAllocationProbe : public wxEvtHandler {
public:
    bool ProcessEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_PAINT || paints++ == 0) return wxEvtHandler::ProcessEvent(event);
        zolt_test::CountAllocationsHere counting;
        return wxEvtHandler::ProcessEvent(event);
    }
    int paints = 0;
};

class STToolDlgOnScreenTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ui::WxBackend::OpenToolkit()) GTEST_SKIP() << "no display";
        backend = std::make_unique<ui::WxBackend>();
        ui::SetBackend(backend.get());
        ui::SetInterfaceLanguage(ui::kLanguageEnglish);
        LoadAppConfig((folder / "appConfig.xml").c_str());
        // The dialog finds its pictures beside the program it takes as its own.
        std::filesystem::copy(std::filesystem::path(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM")).parent_path() / "image", folder / "image",
                              std::filesystem::copy_options::recursive);
    }
    void TearDown() override {
        if (!backend) return;
        for (auto& [native, probe] : probes) native->PopEventHandler(true);
        probes.clear();
        dialog.reset();
        backend->RunFor(50);
        ui::SetContextMenuHook(nullptr);
        ui::SetBackend(nullptr);
        backend.reset();
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
    }
    void Open() {
        dialog = std::make_unique<CZOLT_ZyphK207_STToolDlg>(folder.path().c_str());
        ASSERT_TRUE(dialog->Create());
        wxWindow* top = backend->GetNative(dialog.get());
        ASSERT_NE(top, nullptr);
        top->Raise();
        // Input goes to it once the server shows it (a loaded machine, or a window manager that
        // frames it first, may take seconds).
        const unsigned long xid = XWindowOf(top->GetHandle());
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(xid).viewable; }, 30000));
        backend->RunFor(300);
    }
    // A real pointer click in the middle of a control.
    void ClickOn(int id) {
        wxWindow* native = backend->GetNative(dialog->GetDlgItem(id));
        ASSERT_NE(native, nullptr);
        const wxRect r = native->GetScreenRect();
        ClickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    void ClickAt(wxPoint at, wxMouseButton button = wxMOUSE_BTN_LEFT) {
        pointer.MouseMove(at);
        backend->RunFor(100);
        pointer.MouseClick(button);
        backend->RunFor(100);
    }
    // The shown windows the dialog owns (the About window is one).
    std::vector<wxWindow*> AboutPopups() {
        std::vector<wxWindow*> found;
        wxWindow* top = dialog ? backend->GetNative(dialog.get()) : nullptr;
        if (top == nullptr) return found;
        for (wxWindow* child : top->GetChildren())
            if (dynamic_cast<wxTopLevelWindow*>(child) != nullptr && child->IsShown()) found.push_back(child);
        return found;
    }

    // Probes on the dialog's self-drawn windows (the dialog itself is id 0).
    void ProbePaints(std::initializer_list<int> ids) {
        for (int id : ids) {
            ui::Window* layer = id == 0 ? dialog.get() : dialog->GetDlgItem(id);
            wxWindow* native = layer != nullptr ? backend->GetNative(layer) : nullptr;
            ASSERT_NE(native, nullptr) << id;
            auto* probe = new PaintAllocationProbe;
            native->PushEventHandler(probe);
            probes.emplace_back(native, probe);
            probeOf[id] = probe;
        }
    }
    // A pointer click through the X server in the middle of a toolkit window.
    void ClickThroughServer(wxWindow* native, int button = 1) {
        const wxRect r = native->GetScreenRect();
        ASSERT_TRUE(MovePointer(r.x + r.width / 2, r.y + r.height / 2));
        ASSERT_TRUE(ClickButton(button));
    }
    std::string Attribute(const char* name) {
        const std::string xml = ReadText(folder / "appConfig.xml");
        const std::string key = std::string(name) + "=\"";
        const size_t at = xml.find(key);
        if (at == std::string::npos) return "<none>";
        return xml.substr(at + key.size(), xml.find('"', at + key.size()) - at - key.size());
    }

    TempFolder folder;
    std::unique_ptr<ui::WxBackend> backend;
    std::unique_ptr<CZOLT_ZyphK207_STToolDlg> dialog;
    wxUIActionSimulator pointer;
    std::vector<std::pair<wxWindow*, PaintAllocationProbe*>> probes;
    std::map<int, PaintAllocationProbe*> probeOf;
};

// With the dialog up, another X connection of the same process asks about a window the server
// no longer has: the error is that connection's own, answered as its owner answers it, and the
// toolkit's connection goes on (it used to be taken for the toolkit's and end the process).
TEST_F(STToolDlgOnScreenTest, AnotherConnectionsErrorLeavesTheToolkitRunning) {
    Open();
    wxFrame* gone = new wxFrame(nullptr, wxID_ANY, "gone");
    gone->Show();
    const unsigned long goneX = XWindowOf(gone->GetHandle());
    ASSERT_NE(goneX, 0u);
    gone->Destroy();
    backend->RunFor(50);
    ASSERT_TRUE(backend->RunUntil([&] { return !ReadXWindow(goneX).found; }, 10000));
    // The errors are judged once the toolkit's events are handled.
    backend->RunFor(200);
    EXPECT_TRUE(ReadXWindow(XWindowOf(backend->GetNative(dialog.get())->GetHandle())).viewable);
}

TEST_F(STToolDlgOnScreenTest, StartTypedThresholdAndStopByRealInput) {
    const std::string serial = folder / "serial";
    setenv("ZOLT_SERIAL_DIR", serial.c_str(), 1);
    zolt_test::PythonPeer sensor((zolt_test::ProjectSourceDir() + "/sttool/sim/sensor_sim.py"), {"--com", "7", "--serial-dir", serial, "--range", "57"},
                                 folder / "sim.log");
    ASSERT_TRUE(backend->RunUntil([&] { return std::filesystem::exists(serial + "/COM7"); }, 10000));
    Open();
    ASSERT_TRUE(dialog->SelectPort("COM7"));

    // The level-1 threshold, replaced by typing: a click in the box, End and Backspace, two digits.
    ClickOn(IDC_EDIT_LEVEL1);
    auto* edit = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(IDC_EDIT_LEVEL1)));
    ASSERT_NE(edit, nullptr);
    if (wxWindow::FindFocus() != edit) GTEST_SKIP() << "the server gives the window no keyboard focus";
    pointer.Char(WXK_END);
    for (int i = 0; i < 4; ++i) pointer.Char(WXK_BACK);
    pointer.Text("75");
    EXPECT_TRUE(backend->RunUntil([&] { return dialog->GetDlgItem(IDC_EDIT_LEVEL1)->GetWindowText() == L"75"; }, 5000))
        << edit->GetValue();

    ClickOn(IDC_BUTTON_START);
    EXPECT_TRUE(backend->RunUntil([&] { return dialog->IsRunning() && dialog->GetLatestRange() == 57; }, 10000));
    EXPECT_EQ(dialog->GetDlgItem(IDC_BUTTON_START)->GetWindowText(), L"Stop");
    EXPECT_EQ(dialog->mLevel1DistanceCM, 75);
    EXPECT_TRUE(backend->RunUntil([&] { return dialog->GetRangeText().GetWindowText() == L"57 cm"; }, 5000));

    ClickOn(IDC_BUTTON_START);
    EXPECT_TRUE(backend->RunUntil([&] { return !dialog->IsRunning(); }, 5000));
    EXPECT_EQ(dialog->GetDlgItem(IDC_BUTTON_START)->GetWindowText(), L"Start");
    EXPECT_NE(ReadText(dialog->GetReportLogPath()).find("Range = 57 cm"), std::string::npos);
    sensor.Kill();
}

// The sensor walks from zone 3 into zone 1 and makes a gesture: the read-out, the lamps and the
// lid change and the chart moves on every tick. After each window's first paint the screen's
// paints allocate nothing: an unchanged window is copied from what it drew last, a changed one
// draws into the same pixels again.
TEST_F(STToolDlgOnScreenTest, PaintsAfterTheFirstAllocateNothing) {
    const std::string serial = folder / "serial";
    setenv("ZOLT_SERIAL_DIR", serial.c_str(), 1);
    zolt_test::PythonPeer sensor((zolt_test::ProjectSourceDir() + "/sttool/sim/sensor_sim.py"),
                                 {"--com", "7", "--serial-dir", serial, "--wait-line"}, folder / "sim.log");
    ASSERT_TRUE(backend->RunUntil([&] { return std::filesystem::exists(serial + "/COM7"); }, 10000));
    dialog = std::make_unique<CZOLT_ZyphK207_STToolDlg>(folder.path().c_str());
    ASSERT_TRUE(dialog->Create());
    ProbePaints({0, IDC_LIGHT1, IDC_LIGHT2, IDC_LIGHT3, IDC_LID_PICTURE, IDC_RANGE_TEXT, IDC_CHART_FRAME,
                 IDC_WAVE_CHART});
    backend->GetNative(dialog.get())->Raise();
    ASSERT_TRUE(backend->RunUntil([&] { return probeOf[IDC_WAVE_CHART]->paints > 0; }, 10000));
    ASSERT_TRUE(dialog->SelectPort("COM7"));
    zolt_test::ResetCountedAllocations();

    ClickOn(IDC_BUTTON_START);
    ASSERT_TRUE(backend->RunUntil([&] { return dialog->IsRunning(); }, 10000));
    ASSERT_TRUE(sensor.SendLine("go"));
    // The gesture at 40 cm opens the lid further; the pace of the ticks does not matter here.
    EXPECT_TRUE(backend->RunUntil([&] { return dialog->GetLidState() == LID_STATE_OPEN2; }, 60000));
    const int rangePaints = probeOf[IDC_RANGE_TEXT]->paints, lidPaints = probeOf[IDC_LID_PICTURE]->paints;
    // The animation's frames reach the screen.
    EXPECT_TRUE(backend->RunUntil([&] { return probeOf[IDC_LID_PICTURE]->paints > lidPaints; }, 10000));
    ClickOn(IDC_BUTTON_START);
    EXPECT_TRUE(backend->RunUntil([&] { return !dialog->IsRunning(); }, 5000));
    backend->RunFor(200);
    sensor.Kill();

    EXPECT_EQ(zolt_test::CountedAllocations(), 0u);
    // Not vacuous: the changing windows were painted again, more than once.
    EXPECT_GE(probeOf[IDC_WAVE_CHART]->paints, 3);
    EXPECT_GE(rangePaints, 3);
    EXPECT_GE(probeOf[IDC_LIGHT1]->paints, 2);
    EXPECT_GE(probeOf[IDC_LID_PICTURE]->paints, 3);
}

// Every box and label shows its whole value: they are sized in dialog units for a narrow native frame.
TEST_F(STToolDlgOnScreenTest, BoxesShowTheirWholeValues) {
    Open();
    for (int id : {IDC_EDIT_BAUD, IDC_EDIT_REPORT_TIME, IDC_EDIT_LEVEL0, IDC_EDIT_LEVEL1, IDC_EDIT_LEVEL2,
                   IDC_EDIT_LEVEL3}) {
        auto* edit = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(id)));
        ASSERT_NE(edit, nullptr) << id;
        GtkEntry* entry = GTK_ENTRY(edit->GetHandle());
        int width = 0, room = 0;
        auto fits = [&] {
            GdkRectangle area{};
            gtk_entry_get_text_area(entry, &area);
            int height = 0;
            pango_layout_get_pixel_size(gtk_entry_get_layout(entry), &width, &height);
            room = area.width;
            return width > 0 && width <= room;
        };
        EXPECT_TRUE(backend->RunUntil(fits, 3000)) << id << " " << edit->GetValue() << ": " << width << " > " << room;
    }
    // Every label shows its whole text.
    for (ui::Window* child : dialog->GetChildren()) {
        auto* label = dynamic_cast<wxStaticText*>(backend->GetNative(child));
        if (label == nullptr) continue;
        EXPECT_LE(label->GetTextExtent(label->GetLabel()).x, label->GetSize().x) << label->GetLabel();
    }
    // The closed port list has room for a port name.
    auto* ports = dynamic_cast<wxChoice*>(backend->GetNative(dialog->GetDlgItem(IDC_COMBO_PORT)));
    ASSERT_NE(ports, nullptr);
    GtkWidget* shown = gtk_bin_get_child(GTK_BIN(ports->GetHandle()));
    ASSERT_NE(shown, nullptr);
    PangoLayout* name = gtk_widget_create_pango_layout(shown, "COM7");
    int width = 0, height = 0;
    pango_layout_get_pixel_size(name, &width, &height);
    g_object_unref(name);
    EXPECT_TRUE(backend->RunUntil([&] { return gtk_widget_get_allocated_width(shown) >= width; }, 3000))
        << gtk_widget_get_allocated_width(shown) << " < " << width;
}

TEST_F(STToolDlgOnScreenTest, AboutFromARightClickOpensOnceHidesOnAClickAndClosesWithTheDialog) {
    Open();
    int asked = 0;
    ui::SetContextMenuHook([&asked](ui::Dialog*, POINT) {
        ++asked;
        return ui::IDM_ABOUTBOX;
    });
    // The dialog's own background, right of the chart frame.
    wxWindow* top = backend->GetNative(dialog.get());
    const wxSize client = top->GetClientSize();
    const wxPoint blank = top->ClientToScreen(wxPoint(client.x - 3, client.y / 2));
    ClickAt(blank, wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(backend->RunUntil([&] { return AboutPopups().size() == 1; }, 5000)) << asked;
    wxWindow* about = AboutPopups()[0];
    backend->RunFor(200);
    EXPECT_TRUE(about->IsShownOnScreen());
    // Its text reaches the screen: dark ink on the face colour.
    const wxRect r = about->GetScreenRect();
    const std::vector<uint32_t> shown = ScreenPixels(r.x, r.y, r.width, r.height);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](uint32_t c) {
        return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80;
    }));
    // Asked again, the open one is kept.
    ClickAt(blank, wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(AboutPopups().size(), 1u);
    // A click on it puts it away; the next About shows it again.
    ClickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    EXPECT_TRUE(backend->RunUntil([&] { return AboutPopups().empty(); }, 5000));
    ClickAt(blank, wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(backend->RunUntil([&] { return AboutPopups().size() == 1; }, 5000));
    dialog->DestroyWindow();
    EXPECT_TRUE(backend->RunUntil([&] { return AboutPopups().empty(); }, 5000));
}

TEST_F(STToolDlgOnScreenTest, AboutItemShowsString101WithItsMnemonicInEachLanguage) {
    struct Case {
        int language;
        const char* label;  // GTK marks the mnemonic with "_"
    } cases[] = {{ui::kLanguageEnglish, "About(_A)..."}, {ui::kLanguageChinese, "关于(_A)..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui::SetInterfaceLanguage(c.language);
        Open();
        wxWindow* top = backend->GetNative(dialog.get());
        std::vector<std::string> seen;
        const std::string label = c.label;
        wxTheApp->CallAfter([&] { ChooseMenuItem(label, &seen); });
        const POINT at = dialog->ClientToScreen(POINT{5, 5});
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, top->GetId(), wxPoint(at.x, at.y));
        menu.SetEventObject(top);
        top->GetEventHandler()->ProcessEvent(menu);
        EXPECT_EQ(seen, (std::vector<std::string>{c.label}));
        EXPECT_TRUE(backend->RunUntil([&] { return AboutPopups().size() == 1; }, 5000));
        dialog.reset();
        backend->RunFor(50);
    }
}

// Keys through the X server go where the user left the caret and replace what the user selected
// (select all, Home, Delete are the entry's own); what the boxes show is what closing saves.
TEST_F(STToolDlgOnScreenTest, DigitsGoAtTheCaretAndReplaceTheSelection) {
    Open();
    struct Key {
        const char* name;
        bool control;
    };
    const Key selectAll{"a", true};
    struct Case {
        int id;
        const char* setting;  // the box starts with its default
        std::vector<Key> keys;
        const char* shown;
    } cases[] = {
        {IDC_EDIT_LEVEL0, "Level0DistanceCM", {selectAll, {"3", false}}, "3"},
        {IDC_EDIT_LEVEL1, "Level1DistanceCM", {{"Home", false}, {"1", false}}, "160"},
        {IDC_EDIT_LEVEL2, "Level2DistanceCM", {selectAll, {"1", false}, {"5", false}}, "15"},
        {IDC_EDIT_LEVEL3, "Level3DistanceCM", {{"Home", false}, {"Delete", false}, {"1", false}}, "100"},
        // A refused key over a selection leaves the text and the selection as they were.
        {IDC_EDIT_REPORT_TIME, "ReportTimeMS", {selectAll, {"x", false}, {"End", false}, {"0", false}}, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        auto* edit = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(c.id)));
        ASSERT_NE(edit, nullptr);
        ClickThroughServer(edit);
        if (!backend->RunUntil([&] { return wxWindow::FindFocus() == edit; }, 5000))
            GTEST_SKIP() << "the server gives the window no keyboard focus";
        for (const Key& key : c.keys) ASSERT_TRUE(PressKey(key.name, key.control)) << key.name;
        EXPECT_TRUE(backend->RunUntil([&] { return edit->GetValue() == c.shown; }, 5000)) << edit->GetValue();
        // Tab leaves the box, which checks the value: within the limits, it stays as typed.
        ASSERT_TRUE(PressKey("Tab"));
        EXPECT_TRUE(backend->RunUntil([&] { return wxWindow::FindFocus() != edit; }, 5000));
        backend->RunFor(100);
        EXPECT_EQ(edit->GetValue(), c.shown);
        if (auto* box = dynamic_cast<CDigitalEdit*>(dialog->GetDlgItem(c.id))) {
            wxWindow* balloon = backend->GetNative(&box->GetBalloon());
            EXPECT_TRUE(balloon == nullptr || !IsViewableOnScreen(balloon->GetHandle()));
        }
    }
    dialog.reset();
    for (const Case& c : cases) EXPECT_EQ(Attribute(c.setting), c.shown) << c.setting;
}

// A digit typed over a selection that holds the same digit: the caret stands after it, so the
// next digit follows it; what the boxes show is what closing saves.
TEST_F(STToolDlgOnScreenTest, ADigitTypedOverItselfLeavesTheCaretAfterIt) {
    for (int language : {ui::kLanguageEnglish, ui::kLanguageChinese}) {
        SCOPED_TRACE(language);
        ui::SetInterfaceLanguage(language);
        Open();
        struct Case {
            int id;
            const char* setting;
            const wchar_t* before;
            const char* select;  // "all": Ctrl+A; "last": End, Shift+Left
            const char* typed;
            const char* shown;
        } cases[] = {
            {IDC_EDIT_LEVEL0, "Level0DistanceCM", L"5", "all", "50", "50"},
            {IDC_EDIT_LEVEL1, "Level1DistanceCM", L"5", "all", "57", "57"},
            {IDC_EDIT_LEVEL2, "Level2DistanceCM", L"12", "last", "23", "123"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.shown);
            dialog->GetDlgItem(c.id)->SetWindowText(c.before);
            auto* edit = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(c.id)));
            ASSERT_NE(edit, nullptr);
            ClickThroughServer(edit);
            if (!backend->RunUntil([&] { return wxWindow::FindFocus() == edit; }, 5000))
                GTEST_SKIP() << "the server gives the window no keyboard focus";
            if (std::string(c.select) == "all") {
                ASSERT_TRUE(PressKey("a", true));
            } else {
                ASSERT_TRUE(PressKey("End"));
                ASSERT_TRUE(PressShiftedKey("Left"));
            }
            ASSERT_TRUE(TypeKeys(c.typed));
            EXPECT_TRUE(backend->RunUntil([&] { return edit->GetValue() == c.shown; }, 5000)) << edit->GetValue();
            ASSERT_TRUE(PressKey("Tab"));
            EXPECT_TRUE(backend->RunUntil([&] { return wxWindow::FindFocus() != edit; }, 5000));
        }
        backend->RunFor(100);
        dialog.reset();
        backend->RunFor(50);
        for (const Case& c : cases) EXPECT_EQ(Attribute(c.setting), c.shown) << c.setting;
    }
}

// The window manager's close pressed while a threshold box still holds a value beyond its hard
// limit: what is saved passed the box's checks (the limit, as leaving the box makes it).
TEST_F(STToolDlgOnScreenTest, CloseBoxSavesOnlyCheckedThresholds) {
    TempFolder managerFiles;
    WindowManager manager(managerFiles.path());
    ASSERT_TRUE(manager.Ready()) << ReadText(managerFiles / "openbox.log");
    struct Case {
        const char* typed;
        const char* saved;
    } cases[] = {{"300", "250"}, {"240", "240"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Open();
        wxWindow* top = backend->GetNative(dialog.get());
        const unsigned long xid = XWindowOf(top->GetHandle());
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(xid).viewable; }, 10000));
        auto* edit = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(IDC_EDIT_LEVEL0)));
        ASSERT_NE(edit, nullptr);
        ClickThroughServer(edit);
        if (!backend->RunUntil([&] { return wxWindow::FindFocus() == edit; }, 5000))
            GTEST_SKIP() << "the server gives the window no keyboard focus";
        ASSERT_TRUE(PressKey("a", true));
        ASSERT_TRUE(TypeKeys(c.typed));
        ASSERT_TRUE(backend->RunUntil([&] { return edit->GetValue() == c.typed; }, 5000)) << edit->GetValue();
        ASSERT_TRUE(CloseXWindow(xid));
        EXPECT_TRUE(backend->RunUntil([&] { return !dialog->IsCreated(); }, 10000));
        EXPECT_EQ(Attribute("Level0DistanceCM"), c.saved);
        dialog.reset();
        backend->RunFor(50);
    }
}

// Pixels of the selection's colour (GTK's selections are strongly blue) in a control on screen.
int SelectionPixels(wxWindow* native) {
    const wxRect r = native->GetScreenRect();
    int count = 0;
    for (uint32_t c : ScreenPixels(r.x, r.y, r.width, r.height))
        count += static_cast<int>(c & 0xFF) > static_cast<int>((c >> 16) & 0xFF) + 80;
    return count;
}

// Two looks of a control agree: a border's blended corners come out a level or two apart from one
// paint to the next, text's ink (drawn once more, say) moves a channel by tens of levels.
bool ChannelsApart(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
            return true;
    return false;
}
bool SameLook(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](uint32_t x, uint32_t y) { return !ChannelsApart(x, y); });
}

// A control's pixels once its paints settled: two readings a while apart agree.
std::vector<uint32_t> SettledPixels(ui::WxBackend& backend, wxWindow* native) {
    const wxRect r = native->GetScreenRect();
    std::vector<uint32_t> shown;
    backend.RunUntil(
        [&] {
            const std::vector<uint32_t> before = ScreenPixels(r.x, r.y, r.width, r.height);
            backend.RunFor(200);
            shown = ScreenPixels(r.x, r.y, r.width, r.height);
            return !shown.empty() && shown == before;
        },
        10000);
    return shown;
}

// All of one box selected, then a click into another: the box that lost the focus keeps its
// selection but no longer shows it, so no two boxes look selected at once.
TEST_F(STToolDlgOnScreenTest, OnlyTheFocusedBoxShowsItsSelection) {
    Open();
    auto* first = backend->GetNative(dialog->GetDlgItem(IDC_EDIT_BAUD));
    auto* second = backend->GetNative(dialog->GetDlgItem(IDC_EDIT_REPORT_TIME));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (auto [focused, other] : {std::pair{first, second}, std::pair{second, first}}) {
        ClickThroughServer(focused);
        if (!backend->RunUntil([&] { return wxWindow::FindFocus() == focused; }, 5000))
            GTEST_SKIP() << "the server gives the window no keyboard focus";
        ASSERT_TRUE(PressKey("a", true));
        // Not vacuous: the focused box shows its selection.
        EXPECT_TRUE(backend->RunUntil([&] { return SelectionPixels(focused) > 20; }, 5000));
        ClickThroughServer(other);
        ASSERT_TRUE(backend->RunUntil([&] { return wxWindow::FindFocus() == other; }, 5000));
        // GTK may drop the selection of a box that loses the primary selection to another, at a
        // time of its own: the box that left is given one again, without the focus.
        dynamic_cast<wxTextCtrl*>(focused)->SelectAll();
        backend->RunFor(300);
        long from = 0, to = 0;
        dynamic_cast<wxTextCtrl*>(focused)->GetSelection(&from, &to);
        EXPECT_LT(from, to) << "the box holds a selection";
        ASSERT_EQ(wxWindow::FindFocus(), other);
        EXPECT_TRUE(backend->RunUntil([&] { return SelectionPixels(focused) == 0; }, 5000)) << SelectionPixels(focused);
    }
}

// Tab from a threshold box, whatever the user left selected there, selects the whole text of the
// next box, as a dialog does: digits typed there replace it, and closing saves them.
TEST_F(STToolDlgOnScreenTest, TabSelectsTheWholeTextOfTheNextBox) {
    for (int language : {ui::kLanguageEnglish, ui::kLanguageChinese}) {
        for (bool selectFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(language) +
                         (selectFirst ? ", the first box selected" : ", a caret only"));
            ui::SetInterfaceLanguage(language);
            Open();
            auto* first = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(IDC_EDIT_LEVEL0)));
            auto* second = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(IDC_EDIT_LEVEL1)));
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            ClickThroughServer(first);
            if (!backend->RunUntil([&] { return wxWindow::FindFocus() == first; }, 5000))
                GTEST_SKIP() << "the server gives the window no keyboard focus";
            long from = 0, to = 0;
            if (selectFirst) {
                ASSERT_TRUE(PressKey("a", true));
                ASSERT_TRUE(backend->RunUntil(
                    [&] {
                        first->GetSelection(&from, &to);
                        return from == 0 && to == first->GetLastPosition();
                    },
                    5000));
            }
            ASSERT_TRUE(PressKey("Tab"));
            ASSERT_TRUE(backend->RunUntil([&] { return wxWindow::FindFocus() == second; }, 5000));
            // The events of the move are all handled by now: what is selected stays selected.
            backend->RunFor(200);
            second->GetSelection(&from, &to);
            EXPECT_EQ(from, 0);
            EXPECT_EQ(to, second->GetLastPosition()) << second->GetValue();
            ASSERT_TRUE(TypeKeys("45"));
            EXPECT_TRUE(backend->RunUntil([&] { return second->GetValue() == "45"; }, 5000))
                << second->GetValue();
            ASSERT_TRUE(PressKey("Tab"));
            EXPECT_TRUE(backend->RunUntil([&] { return wxWindow::FindFocus() != second; }, 5000));
            backend->RunFor(100);
            EXPECT_EQ(second->GetValue(), "45");
            auto* box = dynamic_cast<CDigitalEdit*>(dialog->GetDlgItem(IDC_EDIT_LEVEL1));
            ASSERT_NE(box, nullptr);
            wxWindow* balloon = backend->GetNative(&box->GetBalloon());
            EXPECT_TRUE(balloon == nullptr || !IsViewableOnScreen(balloon->GetHandle()));
            dialog.reset();
            backend->RunFor(50);
            EXPECT_EQ(Attribute("Level1DistanceCM"), "45");
        }
    }
}

// A box left with its whole text selected (Tab to the button after it) looks on screen as it does
// left with a caret only: the selection it keeps is not drawn, not even as its text drawn twice.
// Each look is read once the screen shows the box unfocused: ink, and none of the focus's blue
// (its border and the selection), which the paint after the focus left takes away. The theme's
// fades are off, so no look is read half-way through one.
TEST_F(STToolDlgOnScreenTest, AnUnfocusedSelectionIsNotDrawn) {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    const std::unique_ptr<GtkSettings, std::function<void(GtkSettings*)>> restore(
        settings,
        [animations](GtkSettings* s) { g_object_set(s, "gtk-enable-animations", animations, nullptr); });
    for (int language : {ui::kLanguageEnglish, ui::kLanguageChinese}) {
        SCOPED_TRACE(language);
        ui::SetInterfaceLanguage(language);
        Open();
        auto* box = dynamic_cast<wxTextCtrl*>(backend->GetNative(dialog->GetDlgItem(IDC_EDIT_BAUD)));
        ASSERT_NE(box, nullptr);
        auto unfocusedLook = [&](std::vector<uint32_t>* look) {
            *look = SettledPixels(*backend, box);
            const bool inked = std::any_of(look->begin(), look->end(), [](uint32_t c) {
                return ((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90;
            });
            return inked && SelectionPixels(box) == 0;
        };
        std::vector<uint32_t> caretOnly, shown;
        for (bool selectAll : {false, true}) {
            SCOPED_TRACE(selectAll ? "selected" : "caret only");
            ClickThroughServer(box);
            if (!backend->RunUntil([&] { return wxWindow::FindFocus() == box; }, 5000))
                GTEST_SKIP() << "the server gives the window no keyboard focus";
            if (selectAll) ASSERT_TRUE(PressKey("a", true));
            ASSERT_TRUE(PressKey("Tab"));
            ASSERT_TRUE(backend->RunUntil([&] { return wxWindow::FindFocus() != box; }, 5000));
            long from = 0, to = 0;
            box->GetSelection(&from, &to);
            // Not vacuous: the box left behind holds its selection.
            EXPECT_EQ(to - from, selectAll ? box->GetLastPosition() : 0);
            if (!selectAll)
                ASSERT_TRUE(backend->RunUntil([&] { return unfocusedLook(&caretOnly); }, 10000));
            else
                EXPECT_TRUE(backend->RunUntil(
                    [&] { return unfocusedLook(&shown) && SameLook(shown, caretOnly); }, 10000))
                    << "the unfocused box's text is drawn differently when selected";
        }
        dialog.reset();
        backend->RunFor(50);
    }
}

// The widget that draws a control's caption: a button's and a list's child, else the control.
GtkWidget* CaptionWidget(wxWindow* native) {
    auto* widget = static_cast<GtkWidget*>(native->GetHandle());
    if ((dynamic_cast<wxButton*>(native) != nullptr || dynamic_cast<wxChoice*>(native) != nullptr) && GTK_IS_BIN(widget))
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) return child;
    return widget;
}

// The pixel size of the font the toolkit draws a caption with (its style's font).
double FontPixels(GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    if (font == nullptr) return 0;
    const double size = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
    const bool absolute = pango_font_description_get_size_is_absolute(font);
    pango_font_description_free(font);
    return absolute ? size : size * 96 / 72;
}

// How a caption falls short of whole where the toolkit put it; empty when it shows whole. A
// list's cell view shows the chosen item.
std::string CaptionCut(GtkWidget* widget, const wxString& chosen) {
    GtkAllocation a{};
    gtk_widget_get_allocation(widget, &a);
    std::ostringstream cut;
    int width = 0, height = 0;
    if (GTK_IS_LABEL(widget)) {
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
        pango_layout_get_pixel_size(layout, &width, &height);
        if (pango_layout_is_ellipsized(layout)) cut << "ellipsized ";
        if (pango_layout_get_line_count(layout) > 1) cut << "wrapped ";
    } else if (GTK_IS_ENTRY(widget)) {
        GdkRectangle area{};
        gtk_entry_get_text_area(GTK_ENTRY(widget), &area);
        a.width = area.width;
        a.height = area.height;
        pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(widget)), &width, &height);
    } else {
        PangoLayout* layout = gtk_widget_create_pango_layout(widget, chosen.utf8_str());
        pango_layout_get_pixel_size(layout, &width, &height);
        g_object_unref(layout);
        // A cell view draws its text inside the cell's margin.
        if (GTK_IS_CELL_LAYOUT(widget)) {
            GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
            int x = 0, y = 0;
            if (cells != nullptr) gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(cells->data), &x, &y);
            g_list_free(cells);
            width += 2 * x;
            height += 2 * y;
        }
    }
    if (width > a.width || height > a.height)
        cut << width << "x" << height << " in " << a.width << "x" << a.height;
    return cut.str();
}

// The height of the dark ink in a control on screen (its border left out).
int InkHeight(wxWindow* native) {
    const wxRect r = native->GetScreenRect().Deflate(3);
    const std::vector<uint32_t> pixels = ScreenPixels(r.x, r.y, r.width, r.height);
    int top = -1, bottom = -1;
    for (int row = 0; row < r.height && !pixels.empty(); ++row)
        for (int col = 0; col < r.width; ++col) {
            const uint32_t c = pixels[static_cast<size_t>(row) * r.width + col];
            if (((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90) {
                if (top < 0) top = row;
                bottom = row;
                break;
            }
        }
    return top < 0 ? 0 : bottom - top + 1;
}

// The window resized through the X server from half to twice its first size: every native
// control's font follows the smaller factor (a pixel or two less where its caption would not
// fit whole), every caption stays whole, and the range read-out's digits grow and shrink with it.
TEST_F(STToolDlgOnScreenTest, FontsFollowTheWindowAndCaptionsStayWhole) {
    // A port, so that the list shows a name.
    zolt_test::PtyPair pty{true};
    zolt_test::SerialLinkFolder links;
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    for (int language : {ui::kLanguageEnglish, ui::kLanguageChinese}) {
        SCOPED_TRACE(language);
        ui::SetInterfaceLanguage(language);
        Open();
        auto* ports = dynamic_cast<wxChoice*>(backend->GetNative(dialog->GetDlgItem(IDC_COMBO_PORT)));
        ASSERT_NE(ports, nullptr);
        ASSERT_EQ(ports->GetStringSelection(), "COM7");
        wxWindow* top = backend->GetNative(dialog.get());
        const unsigned long xid = XWindowOf(top->GetHandle());
        ASSERT_NE(xid, 0u);
        const wxSize first = top->GetClientSize();
        std::vector<std::pair<wxWindow*, double>> recorded;
        auto readFonts = [&] {
            std::vector<std::pair<wxWindow*, double>> fonts;
            for (ui::Window* child : dialog->GetChildren()) {
                wxWindow* native = backend->GetNative(child);
                if (dynamic_cast<wxStaticText*>(native) != nullptr || dynamic_cast<wxButton*>(native) != nullptr ||
                    dynamic_cast<wxTextCtrl*>(native) != nullptr || dynamic_cast<wxChoice*>(native) != nullptr)
                    fonts.emplace_back(native, FontPixels(CaptionWidget(native)));
            }
            return fonts;
        };
        // The theme eases style changes in: the fonts are read once they hold still.
        ASSERT_TRUE(backend->RunUntil(
            [&] {
                const auto before = readFonts();
                backend->RunFor(300);
                recorded = readFonts();
                return recorded == before;
            },
            10000));
        ASSERT_EQ(recorded.size(), 20u);
        wxWindow* readOut = backend->GetNative(&dialog->GetRangeText());
        ASSERT_NE(readOut, nullptr);
        int ink = 0;
        ASSERT_TRUE(backend->RunUntil([&] { return (ink = InkHeight(readOut)) > 5; }, 5000));
        for (const double scale : {1.5, 0.5, 2.0, 1.0}) {
            SCOPED_TRACE(scale);
            const wxSize size(static_cast<int>(first.x * scale), static_cast<int>(first.y * scale));
            ASSERT_TRUE(ResizeXWindow(xid, size.x, size.y));
            ASSERT_TRUE(backend->RunUntil([&] { return top->GetClientSize() == size; }, 10000));
            std::string report;
            auto fontsFollow = [&] {
                std::ostringstream wrong;
                for (const auto& [native, pixels] : recorded) {
                    GtkWidget* caption = CaptionWidget(native);
                    const double now = FontPixels(caption);
                    auto* list = dynamic_cast<wxChoice*>(native);
                    const std::string cut = CaptionCut(caption, list != nullptr ? list->GetStringSelection() : "");
                    // Back at the first size, the very font it had at first.
                    const bool follows = scale > 1   ? now >= pixels * (1 + (scale - 1) / 2)
                                         : scale < 1 ? now <= pixels * scale + 1
                                                     : now == pixels;
                    if (!follows || !cut.empty())
                        wrong << native->GetLabel() << " (" << native->GetId() << "): " << now << " px, " << pixels
                              << " px at first; " << cut << "\n";
                }
                report = wrong.str();
                return report.empty();
            };
            EXPECT_TRUE(backend->RunUntil(fontsFollow, 10000)) << report;
            int now = 0;
            const double want = ink * scale;
            EXPECT_TRUE(backend->RunUntil(
                [&] { return std::abs((now = InkHeight(readOut)) - want) <= std::max(2.0, want * 0.15); }, 10000))
                << now << " px high for " << want;
        }
        dialog.reset();
        backend->RunFor(50);
    }
}

// Where the toolkit put a control in its parent's client area.
wxRect Allocated(wxWindow* native) {
    GtkAllocation a{};
    gtk_widget_get_allocation(static_cast<GtkWidget*>(native->GetHandle()), &a);
    return wxRect(a.x, a.y, a.width, a.height);
}

// The window resized through the X server (as a window manager does for a drag of its border):
// every control is moved and sized with it, within the new client area.
TEST_F(STToolDlgOnScreenTest, ResizingMovesAndSizesEveryControl) {
    Open();
    wxWindow* top = backend->GetNative(dialog.get());
    const unsigned long xid = XWindowOf(top->GetHandle());
    ASSERT_NE(xid, 0u);
    const wxSize first = top->GetClientSize();
    struct Placed {
        ui::Window* control;
        wxRect at;
    };
    std::vector<Placed> placed;
    for (ui::Window* child : dialog->GetChildren()) {
        wxWindow* native = backend->GetNative(child);
        ASSERT_NE(native, nullptr) << child->GetDlgCtrlID();
        placed.push_back({child, Allocated(native)});
    }
    // Back at the first size, every control is where it was, as big as it was.
    for (const wxSize size : {wxSize(1100, 560), wxSize(600, 320), first}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        ASSERT_TRUE(ResizeXWindow(xid, size.x, size.y));
        ASSERT_TRUE(backend->RunUntil(
            [&] {
                const tagXWINDOWINFO w = ReadXWindow(xid);
                return w.width == size.x && w.height == size.y && top->GetClientSize() == size;
            },
            10000));
        const double sx = static_cast<double>(size.x) / first.x, sy = static_cast<double>(size.y) / first.y;
        std::string misplaced;
        auto everyControlFollows = [&] {
            std::ostringstream report;
            for (const Placed& p : placed) {
                const wxRect want(static_cast<int>(std::trunc(p.at.x * sx)), static_cast<int>(std::trunc(p.at.y * sy)),
                                  static_cast<int>(std::trunc((p.at.GetRight() + 1) * sx)) -
                                      static_cast<int>(std::trunc(p.at.x * sx)),
                                  static_cast<int>(std::trunc((p.at.GetBottom() + 1) * sy)) -
                                      static_cast<int>(std::trunc(p.at.y * sy)));
                const wxRect got = Allocated(backend->GetNative(p.control));
                // The port list's height follows the rule too.
                const bool follows = std::abs(got.x - want.x) <= 1 && std::abs(got.y - want.y) <= 1 &&
                                     std::abs(got.width - want.width) <= 1 && std::abs(got.height - want.height) <= 1 &&
                                     got.GetRight() < size.x && got.GetBottom() < size.y;
                if (!follows)
                    report << p.control->GetDlgCtrlID() << ": " << got.x << "," << got.y << " " << got.width << "x"
                           << got.height << " for " << want.x << "," << want.y << " " << want.width << "x"
                           << want.height << "; ";
            }
            misplaced = report.str();
            return misplaced.empty();
        };
        EXPECT_TRUE(backend->RunUntil(everyControlFollows, 10000)) << misplaced;
    }
}

// Picks the first item of the next pop-up menu with Down and Return through the X server, once
// the menu is up: it runs in the menu's own loop, which holds the caller's.
class FirstMenuItemByKeys : public wxTimer {
public:
    FirstMenuItemByKeys() { Start(50); }
    void Notify() override {
        if (!IsPopupMenuShown()) return;
        Stop();
        pressed = PressKey("Down") && PressKey("Return");
    }
    bool pressed = false;
};

// About from a right click and the menu's first item, both through the X server: the window
// comes up at (40, 40) in the dialog's client area, 300 x 130 dialog units big, its title and
// text in the interface language; with or without a window manager around the dialog.
TEST_F(STToolDlgOnScreenTest, AboutComesUpOverTheDialogAtItsSizeInTheInterfaceLanguage) {
    struct Case {
        const char* name;
        int language;
        bool windowManager;
        const char* title;
        const wchar_t* lastLine;
    } cases[] = {
        {"English, no window manager", ui::kLanguageEnglish, false, "About ZyphK207 ST Tool",
         L"Click this window to close it."},
        {"Chinese, openbox", ui::kLanguageChinese, true, "关于 ZyphK207 ST Tool", L"单击此窗口将其关闭。"},
        {"English, openbox", ui::kLanguageEnglish, true, "About ZyphK207 ST Tool", L"Click this window to close it."},
    };
    const RECT size = ui::MapDialogRect(RECT{0, 0, 300, 130});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder managerFiles;
        std::unique_ptr<WindowManager> manager;
        if (c.windowManager) {
            manager = std::make_unique<WindowManager>(managerFiles.path());
            ASSERT_TRUE(manager->Ready()) << ReadText(managerFiles / "openbox.log");
        }
        ui::SetInterfaceLanguage(c.language);
        Open();
        wxWindow* top = backend->GetNative(dialog.get());
        const unsigned long xid = XWindowOf(top->GetHandle());
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(xid).viewable; }, 10000));

        FirstMenuItemByKeys pick;
        const wxSize client = top->GetClientSize();
        ASSERT_TRUE(MovePointer(top->ClientToScreen(wxPoint(client.x - 3, client.y / 2)).x,
                                top->ClientToScreen(wxPoint(client.x - 3, client.y / 2)).y));
        ASSERT_TRUE(ClickButton(3));
        // The pop-up the toolkit shows over the dialog; where it is and what it is called, the
        // X server says.
        unsigned long about = 0;
        ASSERT_TRUE(backend->RunUntil(
            [&] {
                const std::vector<wxWindow*> shown = AboutPopups();
                about = shown.size() == 1 ? XWindowOf(shown[0]->GetHandle()) : 0;
                return about != 0 && ReadXWindow(about).viewable;
            },
            10000))
            << "menu keys pressed: " << pick.pressed;
        const std::vector<unsigned long> named = FindXWindowsByName(c.title);
        EXPECT_NE(std::find(named.begin(), named.end(), about), named.end()) << c.title;
        backend->RunFor(200);
        const tagXWINDOWINFO shown = ReadXWindow(about), owner = ReadXWindow(xid);
        EXPECT_EQ(shown.x, owner.x + 40);
        EXPECT_EQ(shown.y, owner.y + 40);
        EXPECT_EQ(shown.width, size.right);
        EXPECT_EQ(shown.height, size.bottom);
        // Its last line reaches the screen whole, in the interface language (once the window
        // painted: a busy machine may take a while).
        EXPECT_TRUE(backend->RunUntil(
            [&] {
                const std::vector<uint32_t> pixels = ScreenPixels(shown.x, shown.y, shown.width, shown.height);
                return pixels.size() == static_cast<size_t>(shown.width) * shown.height &&
                       zolt_test::ShowsDrawnLine(pixels, shown.width, shown.height, c.lastLine);
            },
            10000));
        dialog.reset();
        backend->RunFor(50);
        EXPECT_TRUE(backend->RunUntil([&] { return !ReadXWindow(about).viewable; }, 5000));
    }
}

// A style rule for the whole screen above the program's own, taken back when it goes.
class ScreenStyleRule {
public:
    explicit ScreenStyleRule(const char* rule) : mCss(gtk_css_provider_new()) {
        gtk_css_provider_load_from_data(mCss, rule, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(mCss),
                                                  GTK_STYLE_PROVIDER_PRIORITY_USER + 1);
    }
    ~ScreenStyleRule() {
        gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(mCss));
        g_object_unref(mCss);
    }
    ScreenStyleRule(const ScreenStyleRule&) = delete;
    ScreenStyleRule& operator=(const ScreenStyleRule&) = delete;

private:
    GtkCssProvider* mCss;
};

// A part of a control takes a style of its own after the control (a theme's rule for the list's
// button alone): the caption is fitted again to the room left, and a resize round trip through the
// X server gives the very same font.
TEST_F(STToolDlgOnScreenTest, ACaptionIsFittedAgainWhenAPartTakesItsStyle) {
    zolt_test::PtyPair pty{true};
    zolt_test::SerialLinkFolder links;
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    Open();
    auto* ports = dynamic_cast<wxChoice*>(backend->GetNative(dialog->GetDlgItem(IDC_COMBO_PORT)));
    ASSERT_NE(ports, nullptr);
    ASSERT_EQ(ports->GetStringSelection(), "COM7");
    GtkWidget* caption = CaptionWidget(ports);
    double before = 0;
    ASSERT_TRUE(backend->RunUntil(
        [&] {
            const double first = FontPixels(caption);
            backend->RunFor(300);
            before = FontPixels(caption);
            return before == first && CaptionCut(caption, "COM7").empty();
        },
        10000));
    ScreenStyleRule wide("combobox button { padding-left: 20px; }");
    double now = 0;
    std::string cut;
    EXPECT_TRUE(backend->RunUntil(
        [&] {
            now = FontPixels(caption);
            cut = CaptionCut(caption, "COM7");
            return now < before && cut.empty();
        },
        10000))
        << now << " px (" << before << " px before): " << cut;
    backend->RunFor(300);
    const double fitted = FontPixels(caption);
    wxWindow* top = backend->GetNative(dialog.get());
    const unsigned long xid = XWindowOf(top->GetHandle());
    ASSERT_NE(xid, 0u);
    const wxSize first = top->GetClientSize();
    for (const wxSize size : {wxSize(first.x * 3 / 2, first.y * 3 / 2), first}) {
        ASSERT_TRUE(ResizeXWindow(xid, size.x, size.y));
        ASSERT_TRUE(backend->RunUntil([&] { return top->GetClientSize() == size; }, 10000));
    }
    EXPECT_TRUE(backend->RunUntil(
        [&] {
            now = FontPixels(caption);
            cut = CaptionCut(caption, "COM7");
            return now == fitted && cut.empty();
        },
        10000))
        << now << " px after the round trip, " << fitted << " px before; " << cut;
}

// At half the first size, the smallest the resize checks reach, every value stays whole: a box's
// value inks only the white inside its border (what the box shows with its value, against what
// it shows empty), and the port list's cell has room for the name with its margin.
TEST_F(STToolDlgOnScreenTest, ValuesStayWholeAtHalfSize) {
    zolt_test::PtyPair pty{true};
    zolt_test::SerialLinkFolder links;
    ASSERT_TRUE(links.Link("COM7", pty.SlavePath()));
    for (int language : {ui::kLanguageEnglish, ui::kLanguageChinese}) {
        SCOPED_TRACE(language);
        ui::SetInterfaceLanguage(language);
        Open();
        // No box has the focus, so no caret blinks in the pixels read.
        dialog->GetDlgItem(IDC_BUTTON_REFRESH)->SetFocus();
        wxWindow* top = backend->GetNative(dialog.get());
        const unsigned long xid = XWindowOf(top->GetHandle());
        ASSERT_NE(xid, 0u);
        const wxSize half(top->GetClientSize().x / 2, top->GetClientSize().y / 2);
        ASSERT_TRUE(ResizeXWindow(xid, half.x, half.y));
        ASSERT_TRUE(backend->RunUntil([&] { return top->GetClientSize() == half; }, 10000));
        for (int id : {IDC_EDIT_BAUD, IDC_EDIT_REPORT_TIME, IDC_EDIT_LEVEL0, IDC_EDIT_LEVEL1, IDC_EDIT_LEVEL2,
                       IDC_EDIT_LEVEL3}) {
            ui::Window* layer = dialog->GetDlgItem(id);
            auto* edit = dynamic_cast<wxTextCtrl*>(backend->GetNative(layer));
            ASSERT_NE(edit, nullptr) << id;
            const std::wstring value = layer->GetWindowText();
            SCOPED_TRACE(edit->GetValue());
            const std::vector<uint32_t> shown = SettledPixels(*backend, edit);
            layer->SetWindowText(L"");
            ASSERT_TRUE(backend->RunUntil([&] { return SettledPixels(*backend, edit) != shown; }, 10000));
            const std::vector<uint32_t> empty = SettledPixels(*backend, edit);
            layer->SetWindowText(value);
            ASSERT_EQ(shown.size(), empty.size());
            ASSERT_FALSE(shown.empty());
            int inked = 0, onTheBorder = 0;
            for (size_t i = 0; i < shown.size(); ++i) {
                if (!ChannelsApart(shown[i], empty[i])) continue;
                ++inked;
                onTheBorder += empty[i] != 0xFFFFFF;
            }
            EXPECT_GT(inked, 0);
            EXPECT_EQ(onTheBorder, 0) << "of " << inked << " pixels the value inks";
        }
        auto* ports = dynamic_cast<wxChoice*>(backend->GetNative(dialog->GetDlgItem(IDC_COMBO_PORT)));
        ASSERT_NE(ports, nullptr);
        ASSERT_EQ(ports->GetStringSelection(), "COM7");
        std::string cut;
        EXPECT_TRUE(backend->RunUntil(
            [&] { return (cut = CaptionCut(CaptionWidget(ports), "COM7")).empty(); }, 10000))
            << cut;
        dialog.reset();
        backend->RunFor(50);
    }
}

}  // namespace
