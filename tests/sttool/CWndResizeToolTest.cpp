// The dialog resize helper on the fake window backend.
#include <gtest/gtest.h>

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/controls/CWndResizeTool.h"
#include "sttool/ui/FakeBackend.h"

namespace {

// The dialog is 400 x 300 and holds a and b; inner is a child of b, its rectangle counted from b's
// corner. The tool records the tree once, and each test asks for a new size and compares
// rectangles and fonts with the recorded ones times new size / recorded size.
class CWndResizeToolTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetBackend(&backend);
        dialog.Create(nullptr, 0, RECT{0, 0, 400, 300}, L"", ui::WINDOW_DIALOG);
        a.Create(&dialog, 1, RECT{10, 20, 110, 60}, L"a", ui::WINDOW_STATIC);
        b.Create(&dialog, 2, RECT{200, 100, 390, 290}, L"b", ui::WINDOW_STATIC);
        inner.Create(&b, 3, RECT{5, 7, 51, 33}, L"inner", ui::WINDOW_EDIT);
        font = ui::CreateFontW(-20, 8, 700, L"黑体");
        // Only a and inner get the font. b stays without one, to show that the tool does not
        // invent a font for it.
        a.SetFont(font);
        inner.SetFont(font);
        // Recording comes after the fonts are set, because the records keep each window's font
        // description beside its rectangle.
        tool.RecordChildWindows(&dialog);
        tool.mRecordedWidth = 400;
        tool.mRecordedHeight = 300;
        tool.mEnabled = 1;
    }
    void TearDown() override {
        // The tool lets go of its records while the windows still exist, and the font is deleted
        // only after the windows that use it.
        tool.ForgetChildWindows();
        dialog.DestroyWindow();
        DeleteObject(font);
        ui::SetBackend(nullptr);
    }
    static bool Same(const RECT& r, const RECT& e) {
        return r.left == e.left && r.top == e.top && r.right == e.right && r.bottom == e.bottom;
    }
    // Gives 0 for a window without a font, a value no font in these tests has.
    int FontHeight(ui::Window& w) {
        ui::LOGFONTW f{};
        return ui::GetFontDescription(w.GetFont(), &f) ? f.lfHeight : 0;
    }

    ui::FakeBackend backend;
    ui::Window dialog, a, b, inner;
    HFONT font = nullptr;
    CWndResizeTool tool;
};

TEST_F(CWndResizeToolTest, RecordsChildrenDepthFirst) {
    const auto& records = tool.GetRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].window, a.GetSafeHwnd());
    // b comes before its own child, and inner follows it at once. A window without a font is
    // recorded with a height of 0.
    EXPECT_EQ(records[1].window, b.GetSafeHwnd());
    EXPECT_EQ(records[2].window, inner.GetSafeHwnd());
    EXPECT_TRUE(Same(records[2].rect, RECT{5, 7, 51, 33}));
    EXPECT_EQ(records[0].font.lfHeight, -20);
    EXPECT_EQ(records[1].font.lfHeight, 0);
}

TEST_F(CWndResizeToolTest, DoubleWidthKeepsHeightsAndFonts) {
    double sx = 0, sy = 0;
    ASSERT_TRUE(tool.ResizeChildWindows(800, 300, &sx, &sy));
    EXPECT_EQ(sx, 2.0);
    EXPECT_EQ(sy, 1.0);
    EXPECT_TRUE(Same(a.GetWindowRect(), RECT{20, 20, 220, 60}));
    EXPECT_TRUE(Same(b.GetWindowRect(), RECT{400, 100, 780, 290}));
    EXPECT_TRUE(Same(inner.GetWindowRect(), RECT{10, 7, 102, 33}));
    // Only the width changed, and the font keeps its height of -20: text does not grow with the
    // horizontal factor alone.
    EXPECT_EQ(FontHeight(a), -20);
    EXPECT_EQ(FontHeight(inner), -20);
}

TEST_F(CWndResizeToolTest, HalvingBothHalvesPositionsSizesAndFonts) {
    double sx = 0, sy = 0;
    ASSERT_TRUE(tool.ResizeChildWindows(200, 150, &sx, &sy));
    EXPECT_TRUE(Same(a.GetWindowRect(), RECT{5, 10, 55, 30}));
    // The edges are scaled and truncated one by one: 5, 7, 51, 33 halve to 2.5, 3.5, 25.5, 16.5
    // and become 2, 3, 25, 16.
    EXPECT_TRUE(Same(inner.GetWindowRect(), RECT{2, 3, 25, 16}));
    EXPECT_EQ(FontHeight(a), -10);
    ui::LOGFONTW f{};
    ASSERT_TRUE(ui::GetFontDescription(inner.GetFont(), &f));
    EXPECT_EQ(f.lfWidth, 4);
    EXPECT_EQ(f.lfWeight, 700);
    // A child that had no font keeps none.
    EXPECT_EQ(b.GetFont(), nullptr);
    // The parent was frozen for the moves and repainted once after.
    EXPECT_TRUE(dialog.IsRedrawOn());
    EXPECT_GE(backend.InvalidateCount(&dialog), 1);
}

TEST_F(CWndResizeToolTest, DestroyedChildIsSkipped) {
    // The tool still has a record for a when it runs. It must pass over it and go on to b, and it
    // must accept null for both factors.
    a.DestroyWindow();
    EXPECT_TRUE(tool.ResizeChildWindows(800, 600, nullptr, nullptr));
    EXPECT_TRUE(Same(b.GetWindowRect(), RECT{400, 200, 780, 580}));
}

TEST_F(CWndResizeToolTest, DoesNotActWhenOffOrWithoutARecordedSize) {
    struct Case {
        const char* name;
        int enabled, width, height;
    } cases[] = {{"disabled", 0, 400, 300}, {"zero width", 1, 0, 300}, {"zero height", 1, 400, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.mEnabled = c.enabled;
        tool.mRecordedWidth = c.width;
        tool.mRecordedHeight = c.height;
        double sx = 0, sy = 0;
        EXPECT_FALSE(tool.ResizeChildWindows(800, 600, &sx, &sy));
        // Even when it refuses, the tool writes factors of 1, replacing the zeros set above, so a
        // caller can multiply by them regardless.
        EXPECT_EQ(sx, 1.0);
        EXPECT_EQ(sy, 1.0);
        EXPECT_TRUE(Same(a.GetWindowRect(), RECT{10, 20, 110, 60}));
    }
}

TEST_F(CWndResizeToolTest, UniformUsesTheSmallerFactor) {
    tool.mUniform = 1;
    double sx = 0, sy = 0;
    ASSERT_TRUE(tool.ResizeChildWindows(800, 450, &sx, &sy));
    // The width asks for 800 / 400 = 2 and the height for 450 / 300 = 1.5; the smaller one is used
    // for both directions and for the font.
    EXPECT_EQ(sx, 1.5);
    EXPECT_EQ(sy, 1.5);
    EXPECT_TRUE(Same(a.GetWindowRect(), RECT{15, 30, 165, 90}));
    EXPECT_EQ(FontHeight(a), -30);
}

}  // namespace
