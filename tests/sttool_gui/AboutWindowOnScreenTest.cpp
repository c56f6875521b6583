// The main dialog's About window under a window manager (openbox), opened by a right click through
// the X server and read back from it: a window the manager keeps with the dialog (transient for
// it, gone and back with it on a workspace switch and a minimise), opened over the dialog wherever
// that went, and wholly on screen even when the dialog sits in the screen's bottom-right corner.
#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/wx.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScreenInput.h"
#include "ScreenPixels.h"
#include "sttool/app/AppConfig.h"
#include "sttool/dialog/CZOLT_ZyphK207_STToolDlg.h"
#include "sttool/ui/Dialog.h"
#include "sttool/ui/UiLanguage.h"
#include "sttool/uiwx/WxBackend.h"
#include "tests/support/DrawnLine.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"

namespace {

constexpr char kAboutTitle[] = "About ZyphK207 ST Tool";
constexpr wchar_t kAboutLastLine[] = L"Click this window to close it.";

class AboutWindowOnScreenTest : public testing::Test {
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
        ui::SetContextMenuHook([](ui::Dialog*, POINT) { return ui::IDM_ABOUTBOX; });
        dialog = std::make_unique<CZOLT_ZyphK207_STToolDlg>(folder.path().c_str());
        ASSERT_TRUE(dialog->Create());
        top = backend->GetNative(dialog.get());
        ASSERT_NE(top, nullptr);
        dialogX = XWindowOf(top->GetHandle());
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(dialogX).viewable; }, 10000));
    }
    void TearDown() override {
        if (!backend) return;
        dialog.reset();
        backend->RunFor(50);
        ui::SetContextMenuHook(nullptr);
        ui::SetBackend(nullptr);
        backend.reset();
        ui::SetInterfaceLanguage(ui::kLanguageChinese);
        if (manager) manager->Stop();
    }

    // A right click through the X server on the dialog's own background (its top-left margin,
    // on screen wherever the dialog is); the About window the server then shows, 0 when none came.
    unsigned long OpenAbout() {
        const wxPoint blank = top->ClientToScreen(wxPoint(3, 3));
        if (!MovePointer(blank.x, blank.y) || !ClickButton(3)) return 0;
        unsigned long about = 0;
        backend->RunUntil(
            [&] {
                const std::vector<unsigned long> named = FindXWindowsByName(kAboutTitle);
                about = named.size() == 1 && ReadXWindow(named[0]).viewable ? named[0] : 0;
                return about != 0;
            },
            10000);
        // Painted before anyone reads the screen.
        backend->RunFor(300);
        return about;
    }
    // A click on it puts it away.
    void CloseAbout(unsigned long about) {
        const tagXWINDOWINFO shown = ReadXWindow(about);
        ASSERT_TRUE(MovePointer(shown.x + shown.width / 2, shown.y + shown.height / 2));
        ASSERT_TRUE(ClickButton(1));
        ASSERT_TRUE(backend->RunUntil([&] { return !ReadXWindow(about).viewable; }, 10000));
    }
    // The dialog moved as a user's tool asks the window manager, until the toolkit has read it.
    void MoveDialog(int x, int y) {
        const tagXWINDOWINFO before = ReadXWindow(dialogX);
        ASSERT_TRUE(MoveXWindow(dialogX, x, y));
        ASSERT_TRUE(backend->RunUntil(
            [&] {
                const tagXWINDOWINFO now = ReadXWindow(dialogX);
                return (now.x != before.x || now.y != before.y) && !ToolkitHasUnreadXEvents();
            },
            10000));
        backend->RunFor(100);
    }
    // The About window's client area lies at (40, 40) in the dialog's.
    void ExpectOverTheDialog(unsigned long about) {
        const tagXWINDOWINFO shown = ReadXWindow(about), owner = ReadXWindow(dialogX);
        EXPECT_EQ(shown.x, owner.x + 40);
        EXPECT_EQ(shown.y, owner.y + 40);
    }

    TempFolder folder;
    TempFolder managerFiles;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<ui::WxBackend> backend;
    std::unique_ptr<CZOLT_ZyphK207_STToolDlg> dialog;
    wxWindow* top = nullptr;
    unsigned long dialogX = 0;
};

// The window manager frames it, it is transient for the dialog, and the manager takes it out of
// sight and brings it back with the dialog.
TEST_F(AboutWindowOnScreenTest, GoesAndComesWithTheDialog) {
    const unsigned long about = OpenAbout();
    ASSERT_NE(about, 0u);
    EXPECT_NE(FrameOfXWindow(about), about) << "no frame: the window manager does not keep it";
    EXPECT_EQ(TransientForOf(about), dialogX);
    struct Case {
        const char* name;
        bool (*hide)(unsigned long dialog);
        bool (*bringBack)(unsigned long dialog);
    } cases[] = {
        {"another workspace", [](unsigned long) { return SwitchWorkspace(1); }, [](unsigned long) { return SwitchWorkspace(0); }},
        {"dialog minimised", MinimiseXWindow, ActivateXWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.hide(dialogX));
        EXPECT_TRUE(backend->RunUntil([&] { return !ReadXWindow(dialogX).viewable; }, 10000));
        EXPECT_TRUE(backend->RunUntil([&] { return !ReadXWindow(about).viewable; }, 10000));
        ASSERT_TRUE(c.bringBack(dialogX));
        EXPECT_TRUE(backend->RunUntil([&] { return ReadXWindow(dialogX).viewable; }, 10000));
        EXPECT_TRUE(backend->RunUntil([&] { return ReadXWindow(about).viewable; }, 10000));
    }
}

// Put away and opened again after the dialog moved, it opens over the dialog where that is now;
// with the dialog in the bottom-right corner it is pushed back onto the screen, frame and all,
// and its last line shows whole.
TEST_F(AboutWindowOnScreenTest, OpensOverTheDialogWhereverItIsAndWhollyOnScreen) {
    unsigned long about = OpenAbout();
    ASSERT_NE(about, 0u);
    ExpectOverTheDialog(about);
    CloseAbout(about);

    MoveDialog(60, 90);
    about = OpenAbout();
    ASSERT_NE(about, 0u);
    ExpectOverTheDialog(about);
    CloseAbout(about);

    // The dialog dragged into the bottom-right corner, most of it past the screen's edges: at
    // (40, 40) in its client area the About window would run off the screen.
    const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X), screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    MoveDialog(screenWidth - 200, screenHeight - 150);
    const tagXWINDOWINFO owner = ReadXWindow(dialogX);
    ASSERT_GT(owner.x + 40 + 300, screenWidth) << "the dialog is not in the corner";
    about = OpenAbout();
    ASSERT_NE(about, 0u);
    // The window manager places the frame, and the window paints, in their own time.
    const auto seenWidthOf = [&](const tagXWINDOWINFO& w) { return std::max(0, std::min(w.width, screenWidth - w.x)); };
    const auto seenHeightOf = [&](const tagXWINDOWINFO& w) { return std::max(0, std::min(w.height, screenHeight - w.y)); };
    backend->RunUntil(
        [&] {
            const tagXWINDOWINFO f = ReadXWindow(FrameOfXWindow(about)), w = ReadXWindow(about);
            if (f.x < 0 || f.y < 0 || f.x + f.width > screenWidth || f.y + f.height > screenHeight) return false;
            const int sw = seenWidthOf(w), sh = seenHeightOf(w);
            const std::vector<uint32_t> seen = ScreenPixels(w.x, w.y, sw, sh);
            return seen.size() == static_cast<size_t>(sw) * sh && zolt_test::ShowsDrawnLine(seen, sw, sh, kAboutLastLine);
        },
        10000);
    const tagXWINDOWINFO frame = ReadXWindow(FrameOfXWindow(about)), shown = ReadXWindow(about);
    EXPECT_GE(frame.x, 0);
    EXPECT_GE(frame.y, 0);
    EXPECT_LE(frame.x + frame.width, screenWidth);
    EXPECT_LE(frame.y + frame.height, screenHeight);
    // Pushed back no further than it had to go: against the screen's right and bottom edges
    // (room is kept for a frame as wide as the dialog's, whose resize handle it lacks).
    EXPECT_GE(frame.x + frame.width, screenWidth - 8);
    EXPECT_GE(frame.y + frame.height, screenHeight - 8);
    const int seenWidth = seenWidthOf(shown), seenHeight = seenHeightOf(shown);
    const std::vector<uint32_t> pixels = ScreenPixels(shown.x, shown.y, seenWidth, seenHeight);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(seenWidth) * seenHeight);
    EXPECT_TRUE(zolt_test::ShowsDrawnLine(pixels, seenWidth, seenHeight, kAboutLastLine));
}

// Put away by a click or by its close box and opened again, with the dialog somewhere else each
// time: the same window comes back at its first size, framed with its title bar, over the dialog
// and wholly on screen, its last line shown (a second opening used to be 1 pixel wide with no
// title bar).
TEST_F(AboutWindowOnScreenTest, ComesBackWholeEveryTimeItIsOpened) {
    const unsigned long about = OpenAbout();
    ASSERT_NE(about, 0u);
    const tagXWINDOWINFO first = ReadXWindow(about);
    const RECT designed = ui::MapDialogRect(RECT{0, 0, 300, 130});
    ASSERT_EQ(first.width, designed.right);
    ASSERT_EQ(first.height, designed.bottom);
    const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X), screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    struct Case {
        const char* name;
        bool byCloseBox;
        int dialogX, dialogY;
    } cases[] = {
        {"a click, dialog moved", false, 60, 90},    {"close box, dialog moved", true, 300, 200},
        {"a click, dialog moved again", false, 520, 130}, {"close box, dialog moved again", true, 140, 420},
        {"a click, dialog kept", false, 140, 420},   {"close box, dialog kept", true, 140, 420},
    };
    wxPoint placed(-1, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.byCloseBox) {
            ASSERT_TRUE(CloseXWindow(about));
            ASSERT_TRUE(backend->RunUntil([&] { return !ReadXWindow(about).viewable; }, 10000));
        } else {
            CloseAbout(about);
        }
        if (c.dialogX != placed.x || c.dialogY != placed.y) MoveDialog(c.dialogX, c.dialogY);
        placed = wxPoint(c.dialogX, c.dialogY);
        ASSERT_EQ(OpenAbout(), about) << "not the same window";
        // The window manager frames it in its own time; the window paints in its own.
        backend->RunUntil(
            [&] {
                const tagXWINDOWINFO w = ReadXWindow(about), f = ReadXWindow(FrameOfXWindow(about));
                if (w.width != first.width || f.y >= w.y) return false;
                const std::vector<uint32_t> seen = ScreenPixels(w.x, w.y, w.width, w.height);
                return seen.size() == static_cast<size_t>(w.width) * w.height &&
                       zolt_test::ShowsDrawnLine(seen, w.width, w.height, kAboutLastLine);
            },
            10000);
        const tagXWINDOWINFO shown = ReadXWindow(about), frame = ReadXWindow(FrameOfXWindow(about));
        EXPECT_EQ(shown.width, first.width);
        EXPECT_EQ(shown.height, first.height);
        ExpectOverTheDialog(about);
        // A title bar: the frame reaches well above the client area (more than a border's width).
        EXPECT_GE(shown.y - frame.y, 10);
        EXPECT_GE(frame.x, 0);
        EXPECT_GE(frame.y, 0);
        EXPECT_LE(frame.x + frame.width, screenWidth);
        EXPECT_LE(frame.y + frame.height, screenHeight);
        const std::vector<uint32_t> pixels = ScreenPixels(shown.x, shown.y, shown.width, shown.height);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(shown.width) * shown.height);
        EXPECT_TRUE(zolt_test::ShowsDrawnLine(pixels, shown.width, shown.height, kAboutLastLine));
    }
}

}  // namespace
