// The balloon on the fake window backend: layout of stacked messages, countdown and fade on
// the manual clock, the pointer pausing it, the close button, and its shape.
#include <gtest/gtest.h>

#include <pixman.h>

#include <algorithm>

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/controls/CBalloonWnd.h"
#include "sttool/picture/Region.h"
#include "sttool/ui/FakeBackend.h"

namespace {

class CBalloonWndTest : public testing::Test {
protected:
    // The backend is installed before either window is created, and the owner before the balloon,
    // whose Create takes the owner's address. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        ui::SetBackend(&backend);
        owner.Create(nullptr, 0, RECT{100, 100, 400, 300}, L"owner", ui::WINDOW_DIALOG);
        ASSERT_TRUE(balloon.Create(&owner));
        // The countdown figures in the tests start from these 5000 ms, such as 2000 left after
        // 3000.
        balloon.mDisplayTime = 5000;
        balloon.mFadeOnFocusLoss = 0;
    }
    // The windows are destroyed while the backend is still installed. The pointer is then cleared
    // because the backend is a member and dies with the fixture. A test may already have destroyed
    // the owner, so a second DestroyWindow must do no harm.
    void TearDown() override {
        balloon.DestroyWindow();
        owner.DestroyWindow();
        ui::SetBackend(nullptr);
    }

    // Measures the text at run time, so the expected rectangles follow the fonts of the machine
    // instead of fixed widths. At 96 dpi, 9 points become 9 * 96 / 72 = 12 pixels, passed negative
    // to ask for character height. Nothing is drawn, so one pixel of 4 bytes is enough for the DC.
    SIZE Extent(int points, const std::wstring& text) {
        uint32_t pixel = 0;
        ui::DC dc(&pixel, 1, 1, 4);
        HFONT font = ui::CreateFontW(-ui::MulDiv(points, 96, 72), 0, 400, L"黑体");
        dc.SelectFont(font);
        const SIZE size = dc.GetTextExtent(text);
        DeleteObject(font);
        return size;
    }

    ui::FakeBackend backend;
    ui::Window owner;
    CBalloonWnd balloon;
};

TEST_F(CBalloonWndTest, TwoMessagesStackNewestFirst) {
    balloon.ShowMessage(POINT{10, 20}, L"Input Error", L"Invalid character 'a'", 3);
    balloon.ShowMessage(POINT{10, 20}, L"Data Invalid", L"最大值 Must <= 250", 2);
    const auto messages = balloon.GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, L"Data Invalid");
    // Both laid out from y = 32 down, the newest on top.
    int y = 32, right = 0;
    for (const auto& m : messages) {
        const SIZE title = Extent(14, m.title), text = Extent(9, m.text);
        EXPECT_EQ(m.iconRect.left, 14);
        EXPECT_EQ(m.iconRect.top, y);
        EXPECT_EQ(m.iconRect.right, 44);
        EXPECT_EQ(m.iconRect.bottom, y + 30);
        EXPECT_EQ(m.titleRect.left, 54);
        EXPECT_EQ(m.titleRect.top, y);
        EXPECT_EQ(m.titleRect.right, 56 + title.cx);
        EXPECT_EQ(m.titleRect.bottom, y + title.cy + 2);
        EXPECT_EQ(m.textRect.top, m.titleRect.bottom + 2);
        EXPECT_EQ(m.textRect.right, 56 + text.cx);
        EXPECT_EQ(m.textRect.bottom, m.titleRect.bottom + 4 + text.cy);
        right = std::max({right, m.titleRect.right, m.textRect.right});
        // The next message starts 8 pixels below the lower of icon and text. With the icon ending
        // at 62 and the text above that, it starts at 70.
        y = std::max(m.iconRect.bottom, m.textRect.bottom) + 8;
    }
    const SIZE size = balloon.GetSize();
    // 40 pixels to the right of the widest line leave room for the close button, then the width is
    // rounded up to a multiple of 4: 201 becomes 204, 200 stays 200.
    EXPECT_EQ(size.cx, (right + 40 + 3) / 4 * 4);
    EXPECT_EQ(size.cx % 4, 0);
    EXPECT_EQ(size.cy, y + 6);
    const RECT close = balloon.GetCloseRect();
    EXPECT_EQ(close.left, size.cx - 30);
    EXPECT_EQ(close.top, 32);
    EXPECT_EQ(close.right, size.cx - 10);
    EXPECT_EQ(close.bottom, 52);
    const RECT placed = balloon.GetWindowRect();
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.right - placed.left, size.cx);
    EXPECT_TRUE(balloon.IsShown());
    // Shown without taking the focus.
    EXPECT_EQ(backend.GetFocus(), nullptr);
}

TEST_F(CBalloonWndTest, RepeatKeepsOneMessageAndRestartsItsTime) {
    balloon.ShowMessage(POINT{0, 0}, L"T", L"x", 3);
    backend.Advance(3000);
    ASSERT_EQ(balloon.GetMessages()[0].remainingMs, 2000);
    // Title and text are the same and only the icon type differs, so this refreshes the existing
    // message: time back from 2000 to 5000, icon from 3 to 2.
    balloon.ShowMessage(POINT{0, 0}, L"T", L"x", 2);
    const auto messages = balloon.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].remainingMs, 5000);
    EXPECT_EQ(messages[0].iconType, 2);
}

TEST_F(CBalloonWndTest, CountdownThenFifteenFadeStepsOfSeventeen) {
    balloon.ShowMessage(POINT{0, 0}, L"T", L"first", 3);
    backend.Advance(1000);
    balloon.ShowMessage(POINT{0, 0}, L"T", L"second", 3);
    EXPECT_EQ(backend.TimerPeriod(&balloon, CBalloonWnd::kTimerCountdown), 500u);
    // The first expires 5 s after it was shown: the layout drops it, the second stays.
    backend.Advance(4000);
    auto messages = balloon.GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    // Shown at 0 and 1000 ms, the messages have 0 and 1000 left at 5000 ms. The expired one stays
    // in the list while the other is still running.
    EXPECT_EQ(messages[1].remainingMs, 0);
    EXPECT_EQ(messages[0].remainingMs, 1000);
    backend.Advance(1000);
    EXPECT_FALSE(backend.HasTimer(&balloon, CBalloonWnd::kTimerCountdown));
    EXPECT_EQ(backend.TimerPeriod(&balloon, CBalloonWnd::kTimerFade), 100u);
    std::vector<int> opacities;
    // The limit is one more than the 15 expected steps, so a fade that runs too long gives 16
    // entries instead of an endless loop.
    for (int step = 0; step < 16 && balloon.IsShown(); ++step) {
        backend.Advance(100);
        opacities.push_back(backend.GetOpacity(&balloon));
    }
    ASSERT_EQ(opacities.size(), 15u);
    // 238 down to 17; the fifteenth step takes off the last 17 and hides the window, so its
    // opacity is not compared.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(opacities[i], 255 - 17 * (i + 1));
    EXPECT_FALSE(balloon.IsShown());
    EXPECT_TRUE(balloon.GetMessages().empty());
    EXPECT_FALSE(backend.HasTimer(&balloon, CBalloonWnd::kTimerFade));
}

TEST_F(CBalloonWndTest, PointerPausesAndLeavingGivesTwoSeconds) {
    balloon.ShowMessage(POINT{0, 0}, L"T", L"x", 1);
    backend.Advance(4500);
    ui::MouseEvent move{ui::MOUSE_MOVE, 30, 40, false, 0};
    balloon.OnMouse(move);
    EXPECT_FALSE(backend.HasTimer(&balloon, CBalloonWnd::kTimerCountdown));
    backend.Advance(10000);
    EXPECT_EQ(balloon.GetMessages()[0].remainingMs, 500);
    balloon.OnMouse(ui::MouseEvent{ui::MOUSE_LEAVE, 0, 0, false, 0});
    // Leaving raises the 500 ms left to 2000, so 1500 more bring it back to 500.
    EXPECT_EQ(balloon.GetMessages()[0].remainingMs, 2000);
    backend.Advance(1500);
    EXPECT_EQ(balloon.GetMessages()[0].remainingMs, 500);
    // Pointing during the fade stops it and makes the balloon opaque again.
    backend.Advance(500 + 300);
    // 500 ms end the countdown, then three fade steps of 17 take 255 to 204.
    EXPECT_LT(backend.GetOpacity(&balloon), 255);
    balloon.OnMouse(move);
    EXPECT_EQ(backend.GetOpacity(&balloon), 255);
    EXPECT_FALSE(backend.HasTimer(&balloon, CBalloonWnd::kTimerFade));
    EXPECT_TRUE(balloon.IsShown());
}

TEST_F(CBalloonWndTest, CloseButtonHidesAtOnceAndForgets) {
    balloon.ShowMessage(POINT{0, 0}, L"T", L"x", 1);
    const RECT close = balloon.GetCloseRect();
    const int cx = (close.left + close.right) / 2, cy = (close.top + close.bottom) / 2;
    balloon.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_DOWN, cx, cy, false, 0});
    EXPECT_EQ(backend.BroughtToTopCount(&balloon), 1);
    // A release outside the box, left of it and below its bottom at 52, must not close; the next
    // one inside does, without another press.
    balloon.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_UP, 1, 60, false, 0});
    EXPECT_TRUE(balloon.IsShown());
    balloon.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_UP, cx, cy, false, 0});
    EXPECT_FALSE(balloon.IsShown());
    EXPECT_TRUE(balloon.GetMessages().empty());
    EXPECT_FALSE(backend.HasTimer(&balloon, CBalloonWnd::kTimerCountdown));
}

TEST_F(CBalloonWndTest, HiddenOrMinimisedOwnerTakesTheBalloonAlong) {
    // What happens to the owner, through the window layer (the dialog's own calls) or reported
    // by the toolkit (a window manager, the user), and whether the balloon stays.
    struct Case {
        const char* name;
        void (*change)(ui::Window& owner);
        bool stays;
    } cases[] = {
        {"moved while shown", [](ui::Window& o) { o.MoveWindow(RECT{150, 120, 450, 320}); }, true},
        {"moved by the toolkit while shown", [](ui::Window& o) { o.ToolkitMoved(); }, true},
        {"hidden", [](ui::Window& o) { o.ShowWindow(ui::SW_HIDE); }, false},
        {"minimised", [](ui::Window& o) { o.ShowWindow(ui::SW_MINIMIZE); }, false},
        {"minimised by the toolkit", [](ui::Window& o) { o.ToolkitChangedState(true, true); }, false},
        {"hidden by the toolkit", [](ui::Window& o) { o.ToolkitChangedState(false, false); }, false},
        // Shown by the program all along, but out of the user's sight: on another workspace,
        // its frame unmapped.
        {"hidden by the window system", [](ui::Window& o) { o.ToolkitHidden(true); }, false},
    };
    EXPECT_EQ(balloon.GetOwner(), &owner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one owner, so each begins by undoing what the last one did to it; the
        // two ASSERTs check that this worked.
        owner.ShowWindow(ui::SW_RESTORE);
        owner.ToolkitHidden(false);
        ASSERT_TRUE(owner.IsWindowVisible());
        ASSERT_FALSE(owner.IsIconic());
        balloon.ShowMessage(POINT{0, 0}, L"T", L"x", 1);
        ASSERT_TRUE(balloon.IsShown());
        c.change(owner);
        EXPECT_EQ(balloon.IsShown(), c.stays);
        // A balloon taken along also forgets its messages and goes without fading.
        EXPECT_EQ(balloon.GetMessages().empty(), !c.stays);
        EXPECT_EQ(backend.HasTimer(&balloon, CBalloonWnd::kTimerCountdown), c.stays);
        EXPECT_FALSE(backend.HasTimer(&balloon, CBalloonWnd::kTimerFade));
    }
    // Restored, the owner keeps the next message up.
    owner.ShowWindow(ui::SW_RESTORE);
    EXPECT_FALSE(owner.IsIconic());
    balloon.ShowMessage(POINT{0, 0}, L"T", L"y", 1);
    EXPECT_TRUE(balloon.IsShown());
}

TEST_F(CBalloonWndTest, OwnerThatGoesFirstLeavesNoLink) {
    balloon.ShowMessage(POINT{0, 0}, L"T", L"x", 1);
    owner.DestroyWindow();
    EXPECT_EQ(balloon.GetOwner(), nullptr);
    EXPECT_TRUE(balloon.IsShown());
    // Called directly, as no owner is left to report a change; without one the balloon must stay
    // up.
    balloon.OnOwnerPositionChanging();
    EXPECT_TRUE(balloon.IsShown());
}

TEST_F(CBalloonWndTest, ShapeIsTheBoxAndThePointerWithoutKeyColour) {
    balloon.ShowMessage(POINT{0, 0}, L"Data Invalid", L"最大值 Must <= 250", 1);
    const SIZE size = balloon.GetSize();
    HRGN region = backend.GetWindowRegion(&balloon);
    pixman_region32* shape = Gdiplus::LookupRegion(region);
    ASSERT_NE(shape, nullptr);
    const uint32_t* pixels = balloon.GetContentPixels();
    int inside = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            const bool in = pixman_region32_contains_point(shape, x, y, nullptr) != 0;
            const uint32_t p = pixels[y * size.cx + x];
            // Near pure red counts as key colour: FF1010 does, FF1110 does not. Each pixel has to
            // be either key coloured or inside the shape, never both or neither.
            const bool key = ((p >> 16) & 0xFF) == 255 && ((p >> 8) & 0xFF) <= 16 && (p & 0xFF) <= 16;
            EXPECT_NE(in, key) << x << "," << y;
            // The edge is drawn aliased: no blend of the key colour is left inside.
            if (in) {
                // FF8080, a half blend of key and white, would fail here; pale colours with green
                // from 200 up pass.
                EXPECT_FALSE(((p >> 16) & 0xFF) == 255 && ((p >> 8) & 0xFF) < 200) << x << "," << y;
            }
            // Nothing above the box but the pointer triangle, nothing in the rounded corners.
            if (y < 20) {
                EXPECT_FALSE(in && (x < 20 || x > 40)) << x << "," << y;
            }
            if ((x < 2 || x >= size.cx - 2) && (y < 22 || y >= size.cy - 2)) {
                EXPECT_FALSE(in) << x << "," << y;
            }
            inside += in;
        }
    // An empty region over an all-key picture would pass the pixel checks, so more than nine
    // tenths of the box area have to be inside.
    EXPECT_GT(inside, size.cx * (size.cy - 22) * 9 / 10);
    // Pointer triangle: its tip column is in, left of it out.
    EXPECT_NE(pixman_region32_contains_point(shape, 20, 2, nullptr), 0);
    EXPECT_EQ(pixman_region32_contains_point(shape, 19, 2, nullptr), 0);
    EXPECT_EQ(pixman_region32_contains_point(shape, 30, 2, nullptr), 0);
}

}  // namespace
