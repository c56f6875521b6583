// The chart's read-out tip under a window manager (openbox), with the pointer moved and the
// context menu opened through the X server, and the tip looked for on the X server: it follows
// the pointer over the plot and goes when the pointer leaves the chart or a menu opens over it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScreenInput.h"
#include "ScreenMenus.h"
#include "sttool/app/AppConfig.h"
#include "sttool/dialog/CZOLT_ZyphK207_STToolDlg.h"
#include "sttool/dialog/STToolDlgTemplate.h"
#include "sttool/ui/UiLanguage.h"
#include "sttool/uiwx/WxBackend.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"

namespace {

// Runs a step on the toolkit's loop every few milliseconds until the step says it is done; it
// runs inside any loop the program enters meanwhile (a pop-up menu's).
class Poller : public wxTimer {
public:
    explicit Poller(std::function<bool()> step) : mStep(std::move(step)) { Start(20); }
    void Notify() override {
        if (mBusy || mDone) return;
        mBusy = true;
        mDone = mStep();
        mBusy = false;
        if (mDone) Stop();
    }
    bool Done() const { return mDone; }

private:
    std::function<bool()> mStep;
    bool mBusy = false, mDone = false;
};

class ChartTipOnScreenTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ui::WxBackend::OpenToolkit()) GTEST_SKIP() << "no display";
        manager = std::make_unique<WindowManager>(managerFiles.path());
        ASSERT_TRUE(manager->Ready()) << ReadText(managerFiles / "openbox.log");
        backend = std::make_unique<ui::WxBackend>();
        ui::SetBackend(backend.get());
        ui::SetInterfaceLanguage(ui::kLanguageEnglish);
        LoadAppConfig((folder / "appConfig.xml").c_str());
        std::filesystem::copy(std::filesystem::path(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM")).parent_path() / "image",
                              folder / "image", std::filesystem::copy_options::recursive);
        dialog = std::make_unique<CZOLT_ZyphK207_STToolDlg>(folder.path().c_str());
        ASSERT_TRUE(dialog->Create());
        wxWindow* top = backend->GetNative(dialog.get());
        ASSERT_NE(top, nullptr);
        const unsigned long dialogX = XWindowOf(top->GetHandle());
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(dialogX).viewable; }, 10000));
        chart = dialog->GetDlgItem(IDC_WAVE_CHART);
        ASSERT_NE(chart, nullptr);
        ASSERT_NE(backend->GetNative(chart), nullptr);
    }
    void TearDown() override {
        if (!backend) return;
        dialog.reset();
        backend->RunFor(50);
        ui::SetBackend(nullptr);
        backend.reset();
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
        if (manager) manager->Stop();
    }

    // The middle of the chart's plot on the screen.
    wxPoint PlotMiddle() const {
        const wxRect r = backend->GetNative(chart)->GetScreenRect();
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    // Whether the X server shows a window of this process where the tip goes for a pointer at
    // the point (12 pixels right of it and 20 below), after the toolkit's requests reached it.
    static bool TipShownFor(wxPoint pointer) {
        gdk_display_flush(gdk_display_get_default());
        for (unsigned long window : FindXWindowsOfProcess(getpid())) {
            const tagXWINDOWINFO shown = ReadXWindow(window);
            if (shown.viewable && shown.x == pointer.x + 12 && shown.y == pointer.y + 20) return true;
        }
        return false;
    }
    // The pointer moved over the plot through the server, a pixel to and fro until the tip is seen
    // there (a move right after the pointer came in may reach the chart as its entry only).
    bool HoverOverThePlot(wxPoint* at) {
        const wxPoint middle = PlotMiddle();
        for (int step = 0; step < 100; ++step) {
            *at = wxPoint(middle.x + step % 2, middle.y);
            if (!MovePointer(at->x, at->y)) return false;
            if (backend->RunUntil([&] { return TipShownFor(*at); }, 100)) return true;
        }
        return false;
    }

    TempFolder folder;
    TempFolder managerFiles;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<ui::WxBackend> backend;
    std::unique_ptr<CZOLT_ZyphK207_STToolDlg> dialog;
    ui::Window* chart = nullptr;
};

// A right click over the plot opens the dialog's menu over the tip: the tip goes before the menu
// shows, and a repaint of the chart while the menu is open (as each display tick makes) does not
// bring it back.
TEST_F(ChartTipOnScreenTest, GoesWhenTheContextMenuOpensOverIt) {
    wxPoint at;
    ASSERT_TRUE(HoverOverThePlot(&at)) << "no tip over the plot";
    bool tipWithMenu = true, tipAfterRepaint = true;
    std::vector<std::string> seen;
    Poller checker([&] {
        if (!IsPopupMenuShown()) return false;
        // The menu is mapped before the server is asked: the tip's hiding was asked before it.
        tipWithMenu = TipShownFor(at);
        chart->Invalidate(false);
        backend->RunUntil([&] { return !backend->IsPaintPending(chart); }, 10000);
        tipAfterRepaint = TipShownFor(at);
        ChooseMenuItem("none", &seen);
        return true;
    });
    ASSERT_TRUE(ClickButton(3));
    ASSERT_TRUE(backend->RunUntil([&] { return checker.Done(); }, 10000)) << "no menu came";
    EXPECT_FALSE(tipWithMenu) << "the tip stays over the open menu";
    EXPECT_FALSE(tipAfterRepaint) << "a repaint brings the tip back over the open menu";
    EXPECT_EQ(seen, (std::vector<std::string>{"About(_A)..."}));
}

// The pointer taken off the chart onto the dialog's own background: the tip goes.
TEST_F(ChartTipOnScreenTest, GoesWhenThePointerLeavesTheChart) {
    wxPoint at;
    ASSERT_TRUE(HoverOverThePlot(&at)) << "no tip over the plot";
    wxWindow* top = backend->GetNative(dialog.get());
    const wxPoint blank = top->ClientToScreen(wxPoint(3, 3));
    ASSERT_TRUE(MovePointer(blank.x, blank.y));
    EXPECT_TRUE(backend->RunUntil([&] { return !TipShownFor(at); }, 10000));
}

}  // namespace
