// The waveform chart on the fake window backend: layout, layers, curve, grid, marker-bar and
// caption pixels where the formulas put them, the smooth curve, auto-scale, zoom limits, drags
// of both axes, view reset and the read-out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sttool/chart/CWaveWnd.h"
#include "sttool/ui/FakeBackend.h"

namespace {

// The expected pixels below are worked from these three numbers: 100 rows over a value range of
// 200 give 2 units a row, and 64 samples lie across 200 columns. Literals such as row 25 or column
// 50 hold for this geometry, so changing a constant means working them out again.
constexpr int kW = 200, kH = 100, kN = 64;

// Each test gets a fresh chart of 200 x 100 with one red channel, grid off and a view of
// -100..100. Tests switch features on by writing the chart's fields, feed samples, drive it with
// Compose or OnMouse, and then compare fields or single pixels with numbers worked out by hand.
class CWaveWndTest : public testing::Test {
protected:
    // The backend goes in before the window is created and comes out after the window is
    // destroyed, so the chart has one for its whole life.
    void SetUp() override {
        ui::SetBackend(&backend);
        // With no grid the plot stays black, which lets tests expect exactly 0 beside a curve or a
        // bar.
        chart.mGrid = 0;
        ASSERT_TRUE(chart.Create(nullptr, 1041, RECT{0, 0, kW, kH}));
        chart.SetSampleCount(kN);
        // The data range and the view start equal. The reset pair below holds the same numbers,
        // which is what the double-click test expects the view to return to.
        chart.mDataMin = chart.mViewMin = -100;
        chart.mDataMax = chart.mViewMax = 100;
        chart.mResetMin = -100;
        chart.mResetMax = 100;
        tagWAVECHANNEL& channel = chart.Channel(0);
        channel.color = RGB(255, 0, 0);
        // Feed hands over an array of doubles, so the buffer is told its element type before the
        // first AddSamples.
        channel.buffer.SetSampleType(WAVE_SAMPLE_DOUBLE);
        channel.buffer.SetSamplesPerScreen(kN);
        channel.buffer.SetPointCount(1);
    }
    void TearDown() override {
        chart.DestroyWindow();
        ui::SetBackend(nullptr);
    }
    // Sends two whole screens, 128 samples, by evaluating f over 0..63 twice, so a full screen of
    // the signal is there to draw. The parameter is a plain function pointer: a lambda passed here
    // cannot capture anything.
    void Feed(double (*f)(int)) {
        std::vector<double> samples(2 * kN);
        for (int i = 0; i < 2 * kN; ++i) samples[i] = f(i % kN);
        chart.Channel(0).buffer.AddSamples(samples.data(), 2 * kN);
    }
    // The layer is row-major and kW pixels wide, so the index is right only while the window has
    // its original width. The mask drops the top byte and leaves 0xRRGGBB; RGB(255, 0, 0) in a
    // COLORREF is 0x0000FF, but the same red reads here as 0xFF0000.
    uint32_t Pixel(int x, int y) const { return chart.GetComposedPixels()[y * kW + x] & 0xFFFFFF; }
    uint32_t StaticPixel(int x, int y) const { return chart.GetStaticPixels()[y * kW + x] & 0xFFFFFF; }

    ui::FakeBackend backend;
    CWaveWnd chart;
};

TEST_F(CWaveWndTest, HiddenAxesLeaveThePlotTheWholeWindow) {
    chart.UpdateLayout();
    EXPECT_EQ(chart.mPlot.left, 0);
    EXPECT_EQ(chart.mPlot.top, 0);
    EXPECT_EQ(chart.mPlot.right, kW);
    EXPECT_EQ(chart.mPlot.bottom, kH);
    // A left axis of 40 and a bottom axis of 20 cut the plot to columns 40..200 and rows 0..80.
    // The bottom strip starts at column 40, level with the plot's edge, and does not run under the
    // left axis.
    chart.mAxes[CWaveWnd::AXIS_LEFT].shown = 1;
    chart.mAxes[CWaveWnd::AXIS_LEFT].thickness = 40;
    chart.mAxes[CWaveWnd::AXIS_BOTTOM].shown = 1;
    chart.mAxes[CWaveWnd::AXIS_BOTTOM].thickness = 20;
    chart.UpdateLayout();
    EXPECT_EQ(chart.mPlot.left, 40);
    EXPECT_EQ(chart.mPlot.bottom, kH - 20);
    EXPECT_EQ(chart.mAxes[CWaveWnd::AXIS_BOTTOM].strip.left, 40);
    EXPECT_EQ(chart.mAxes[CWaveWnd::AXIS_BOTTOM].strip.top, kH - 20);
}

TEST_F(CWaveWndTest, CurveIsRedOnTheFormulasRows) {
    // The step lies between samples 31 and 32. The levels land on rows 100 x 50 / 200 = 25 and 100
    // x 125 / 200 = 62.5, which std::round takes away from zero to 63.
    Feed([](int i) { return i < kN / 2 ? 50.0 : -25.0; });
    chart.Compose();
    ASSERT_NE(chart.GetComposedPixels(), nullptr);
    // Rows of the two levels: round(H (b - v) / (b - a)).
    const int high = static_cast<int>(std::round(kH * (100 - 50.0) / 200)), low = static_cast<int>(std::round(kH * (100 + 25.0) / 200));
    for (int x = 0; x < kW; x += 7) {
        // The inverse of drawing: 64 samples span 200 columns end to end, so a column stands for
        // 63 / 199 of a sample. Column 91 gives 28.8, sample 29, on the high level; column 98
        // gives 31.02 and is skipped as part of the step.
        const double q = (kN - 1.0) / (kW - 1);
        const int sample = static_cast<int>(std::round(x * q));
        const int row = sample < kN / 2 ? high : low;
        if (std::abs(sample - kN / 2) <= 1) continue;  // the step between the levels
        EXPECT_EQ(Pixel(x, row), 0xFF0000u) << x;
        EXPECT_EQ(Pixel(x, row == high ? low : high), 0u) << x;
        // Three rows away is clear of the curve's own thickness, so anything red there would mean
        // a misplaced or too thick line.
        EXPECT_EQ(Pixel(x, row + 3), 0u) << x;
        EXPECT_EQ(Pixel(x, row - 3), 0u) << x;
    }
}

TEST_F(CWaveWndTest, GridLinesWhereTheLayoutPutsThem) {
    chart.mGrid = 1;
    // Writing mGrid runs no chart code, so the flag is raised beside it to have the static layer
    // built anew.
    chart.mDirty = 1;
    chart.Compose();
    // The grid is on the static layer, under the curves. Cell height 100 / 16 clamped to 8; columns 200 / 8 = 25, made even: 24.
    EXPECT_EQ(chart.mCellHeight, 8.0);
    EXPECT_EQ(chart.mCellWidth, 200.0 / 24);
    const uint32_t grid = 0x5F20, centre = 0xE3CF57;
    // n = trunc(100 / 8) = 12 cells use 96 rows, and the 4 left over are halved into a margin of
    // 2. The lines therefore fall on rows 2, 10, 18 and so on to 98.
    const int n = static_cast<int>(std::trunc(kH / 8.0)), vmargin = (kH - n * 8) / 2;
    for (int i = 0; i <= n; ++i) {
        const int y = static_cast<int>(std::trunc(i * 8.0 + vmargin));
        if (y >= kH || y == kH / 2) continue;
        EXPECT_EQ(StaticPixel(3, y), grid) << y;
    }
    // Column 3 and row 3 lie between grid lines, so only the centre lines can colour these two
    // pixels.
    EXPECT_EQ(StaticPixel(3, kH / 2), centre);
    EXPECT_EQ(StaticPixel(kW / 2, 3), centre);
    const double cw = 200.0 / 24;
    const int u = static_cast<int>(std::trunc(kW / cw));
    const int hmargin = (kW - static_cast<int>(std::trunc(u * cw))) / 2;
    for (int i = 0; i <= u; ++i) {
        // The cell width is a fraction, 8.33, and each position is truncated on its own: 0, 8, 16,
        // 25. Gaps of 8 and 9 columns alternate, so adding a rounded width step by step would
        // drift away from these columns.
        const int x = static_cast<int>(std::trunc(i * cw + hmargin));
        if (x >= kW || x == kW / 2) continue;
        EXPECT_EQ(StaticPixel(x, 5), grid) << x;
        // The next column is black, which holds the line to a single pixel. Row 5 is used because
        // it lies between the horizontal lines at rows 2 and 10.
        EXPECT_EQ(StaticPixel(x + 1, 5), 0u) << x;
    }
}

TEST_F(CWaveWndTest, NarrowPlotHasNoColumns) {
    chart.mGrid = 1;
    // By the rule that makes 24 columns out of 200 pixels, 12 / 8 gives 1, made even: 0. The cell
    // width must then be 0 and not the result of dividing by no columns, and composing must still
    // work.
    chart.MoveWindow(RECT{0, 0, 12, 100});
    chart.Compose();
    EXPECT_EQ(chart.mCellWidth, 0.0);
    ASSERT_NE(chart.GetComposedPixels(), nullptr);
}

TEST_F(CWaveWndTest, ZeroSizeFreesTheLayers) {
    // A window without area has no layers at all, and painting it yields an empty picture. Giving
    // it a size again brings the layers back without a call to Compose from here.
    chart.MoveWindow(RECT{0, 0, 0, kH});
    EXPECT_EQ(chart.GetComposedPixels(), nullptr);
    EXPECT_EQ(chart.GetStaticPixels(), nullptr);
    const std::vector<uint32_t> painted = backend.Paint(&chart);
    EXPECT_TRUE(painted.empty());
    chart.MoveWindow(RECT{0, 0, kW, kH});
    EXPECT_NE(chart.GetComposedPixels(), nullptr);
}

TEST_F(CWaveWndTest, AutoScaleLeavesAConstantSignal) {
    chart.mAutoScale = 1;
    // A constant signal has a height of 0, and fitting the view to it would leave a range that the
    // value-to-row formula divides by. The view keeps its old limits instead.
    Feed([](int) { return 5.0; });
    chart.Compose();
    EXPECT_EQ(chart.mViewMin, -100);
    EXPECT_EQ(chart.mViewMax, 100);
    // Values 10 and 30 have their middle at 20 and a half height of 10. The view takes one and a
    // half times that on each side, 20 - 15 = 5 to 20 + 15 = 35, leaving space above and below the
    // curve.
    Feed([](int i) { return i % 2 ? 10.0 : 30.0; });
    chart.Compose();
    EXPECT_EQ(chart.mViewMin, 20 - 15);
    EXPECT_EQ(chart.mViewMax, 20 + 15);
}

TEST_F(CWaveWndTest, CtrlWheelKeepsZoomWithinLimits) {
    chart.mTimeWheelZoom = 1;
    Feed([](int i) { return double(i); });
    // The fourth member is the Ctrl key. Held down, it makes the wheel zoom the time; the pointer
    // stays at the centre of the plot.
    auto wheel = [&](int delta) { chart.OnMouse(ui::MouseEvent{ui::MOUSE_WHEEL, kW / 2, kH / 2, true, delta}); };
    // A step back multiplies the zoom by 0.8. Nine steps from 1 give about 0.134 and a tenth would
    // give 0.107, below the limit of 0.125, so thirty steps are more than enough to run into it.
    // The two checks after the loop bracket the stop: still within the limit, but with less than
    // one step left.
    for (int k = 0; k < 30; ++k) wheel(-120);
    EXPECT_GE(chart.mZoom, 0.125);
    EXPECT_LT(chart.mZoom * 0.8, 0.125);
    // Zoomed out, the plot shows several screens of samples, and the buffer must hold them plus
    // one more. At a zoom of 0.134, 1 / 0.134 = 7.45 rounds up to 8, so 9 screens are held; at
    // zoom 1 it is 2.
    EXPECT_EQ(chart.Channel(0).buffer.GetHeldScreens(), static_cast<int>(std::ceil(1 / chart.mZoom)) + 1);
    // The upper limit is 32, at which 64 / 32 = 2 samples fill the plot. From 0.134, 24 steps of
    // 1.25 reach about 28.4 and one more would pass the limit.
    for (int k = 0; k < 60; ++k) wheel(120);
    EXPECT_LE(chart.mZoom, kN * 0.5);
    EXPECT_GT(chart.mZoom * 1.25, kN * 0.5);
    // However far the zoom went, the scroll offset stays an index into one screen, 0..63.
    EXPECT_GE(chart.mScroll, 0);
    EXPECT_LT(chart.mScroll, kN);
    // Without Ctrl the time zoom stays.
    const double zoom = chart.mZoom;
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_WHEEL, kW / 2, kH / 2, false, -120});
    EXPECT_EQ(chart.mZoom, zoom);
}

TEST_F(CWaveWndTest, DoubleClickRestoresTheView) {
    chart.mTimeWheelZoom = 1;
    chart.mValueWheelZoom = 1;
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_WHEEL, 30, 20, true, 120});
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_WHEEL, 30, 20, false, -120});
    // Both zooms must really have changed something, or the double click would have nothing to
    // undo and the checks after it would pass for no reason.
    ASSERT_NE(chart.mZoom, 1.0);
    ASSERT_NE(chart.mViewMax, 100);
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_DOUBLE, 30, 20, false, 0});
    EXPECT_EQ(chart.mZoom, 1.0);
    EXPECT_EQ(chart.mScroll, 0);
    EXPECT_EQ(chart.mViewMin, -100);
    EXPECT_EQ(chart.mViewMax, 100);
    // The time axis returns to sample numbers, first 0 and last 63, and the buffer goes back to
    // the two screens it holds at zoom 1.
    EXPECT_EQ(chart.mAxes[CWaveWnd::AXIS_TOP].coordinate.mMinValue, 0);
    EXPECT_EQ(chart.mAxes[CWaveWnd::AXIS_TOP].coordinate.mMaxValue, kN - 1);
    EXPECT_EQ(chart.Channel(0).buffer.GetHeldScreens(), 2);
}

TEST_F(CWaveWndTest, ValueWheelOnlyWithTheProgramsSetUp) {
    chart.mValueWheelZoom = 1;
    Feed([](int i) { return double(i); });
    // Dragging does nothing.
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_DOWN, 10, 10, false, 0});
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_MOVE, 90, 80, false, 0});
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_UP, 90, 80, false, 0});
    EXPECT_EQ(chart.mViewMin, -100);
    EXPECT_EQ(chart.mScroll, 0);
    // Away from the user the range shrinks around the value under the pointer (0 at mid-height).
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_WHEEL, 10, kH / 2, false, 120});
    EXPECT_DOUBLE_EQ(chart.mViewMax, 80);
    EXPECT_DOUBLE_EQ(chart.mViewMin, -80);
}

TEST_F(CWaveWndTest, ReadoutNamesWaveSampleAndValue) {
    // Half the sample number as the value makes a wrong sample show up twice in the text: sample
    // 32 has to come with 16.0.
    Feed([](int i) { return i * 0.5; });
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_MOVE, 100, 40, false, 0});
    // Column 100 of 200 shows sample round(100 x 63 / 199) = 32.
    EXPECT_EQ(chart.GetReadoutText(), L"Wave:0, Sample:32, Value:16.0");
    EXPECT_TRUE(chart.IsReadoutActive());
    // The tip follows the pointer on the screen and goes when the pointer leaves.
    POINT at{0, 0};
    EXPECT_EQ(backend.GetTrackingTip(&chart, &at), L"Wave:0, Sample:32, Value:16.0");
    // The window was created at (0, 0) without a parent, so the tip's screen position has the same
    // numbers as the pointer's position in the window.
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 40);
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEAVE, 0, 0, false, 0});
    EXPECT_FALSE(chart.IsReadoutActive());
    EXPECT_EQ(backend.GetTrackingTip(&chart), L"");
}

TEST_F(CWaveWndTest, DragsMoveTheValueViewAndScrollTheTimeWithinTheirBounds) {
    // Pressed at `from`, moved through `path`, released. The view is -100..100 over 100 rows
    // (2 per row); a move counts past 10 pixels at first, past 1 afterwards; the time step is
    // k = trunc(dx x (N / zoom) / 200), used only while 0 < |k| < trunc(N / zoom).
    struct Case {
        const char* name;
        int valueDrag, timeDrag;
        double zoom;
        POINT from;
        std::vector<POINT> path;
        // Two units for each row moved, downward positive: 11 rows give 22. Two further rows pass
        // the smaller threshold and add 4, making 26; a last single row is not past 1 and adds
        // nothing.
        double shift;  // of the value view and both vertical axes
        // The offset wraps within 64 samples. Twelve columns to the right give trunc(12 x 64 /
        // 200) = 3; twenty to the left give -6, stored as 64 - 6 = 58.
        int scroll;
        // The axis labels are not wrapped and move against the drag, by -k. A step that truncates
        // to 0 leaves the starting column where it was: after 112, the move to 114 gives 0.64 and
        // waits, then 120 is measured from 112, 8 x 0.32 = 2.56, adding 2 to the earlier 3.
        int timeShift;  // of both horizontal axes
    } cases[] = {
        {"value: ten rows are not yet a drag", 1, 0, 1.0, {100, 50}, {{100, 60}}, 0, 0, 0},
        {"value: eleven rows move it by 22", 1, 0, 1.0, {100, 50}, {{100, 61}}, 22, 0, 0},
        {"value: then two rows move it on, one does not", 1, 0, 1.0, {100, 50}, {{100, 61}, {100, 63}, {100, 64}}, 26, 0, 0},
        {"value: upward", 1, 0, 1.0, {100, 50}, {{100, 35}}, -30, 0, 0},
        {"value: a sideways move leaves it", 1, 0, 1.0, {100, 50}, {{160, 50}}, 0, 0, 0},
        {"time: ten columns are not yet a drag", 0, 1, 1.0, {100, 50}, {{110, 50}}, 0, 0, 0},
        {"time: twelve columns scroll by three", 0, 1, 1.0, {100, 50}, {{112, 50}}, 0, 3, -3},
        {"time: to the left", 0, 1, 1.0, {100, 50}, {{80, 50}}, 0, 58, 6},
        {"time: a step under one sample waits, then counts", 0, 1, 1.0, {100, 50}, {{112, 50}, {114, 50}, {120, 50}}, 0, 5, -5},
        {"time: a whole screen is refused", 0, 1, 1.0, {0, 50}, {{200, 50}}, 0, 0, 0},
        {"time: one sample short of a screen", 0, 1, 1.0, {0, 50}, {{199, 50}}, 0, 63, -63},
        {"time: zoomed in, half a screen is the bound", 0, 1, 2.0, {0, 50}, {{50, 50}, {250, 50}}, 0, 8, -8},
        {"time: a vertical move leaves it", 0, 1, 1.0, {100, 50}, {{100, 90}}, 0, 0, 0},
        {"both at once", 1, 1, 1.0, {100, 50}, {{125, 70}}, 40, 8, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.mViewMin = -100;
        chart.mViewMax = 100;
        // The scroll offset and the horizontal axes are not reset by hand, yet each case counts
        // them from 0, so it relies on this call to restore them. The zoom is written after it to
        // have the last word.
        chart.SetSampleCount(kN);
        chart.mZoom = c.zoom;
        chart.mValueDrag = c.valueDrag;
        chart.mTimeDrag = c.timeDrag;
        // The vertical axes keep the shifts of earlier cases, so their limits are noted here and
        // compared as differences.
        const double leftMin = chart.mAxes[CWaveWnd::AXIS_LEFT].coordinate.mMinValue;
        const double rightMax = chart.mAxes[CWaveWnd::AXIS_RIGHT].coordinate.mMaxValue;
        // Cleared, and the invalidations counted, before the press, so that what is read after the
        // release was caused by this drag alone. A drag that moves nothing must ask for no
        // repaint.
        chart.mDirty = 0;
        const int invalidated = backend.InvalidateCount(&chart);
        chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_DOWN, c.from.x, c.from.y, false, 0});
        // The capture lasts from press to release, so that the drag goes on when the pointer
        // leaves the window.
        EXPECT_EQ(backend.GetCapture(), &chart);
        for (POINT p : c.path) chart.OnMouse(ui::MouseEvent{ui::MOUSE_MOVE, p.x, p.y, false, 0});
        chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_UP, c.path.back().x, c.path.back().y, false, 0});
        EXPECT_EQ(backend.GetCapture(), nullptr);
        EXPECT_DOUBLE_EQ(chart.mViewMin, -100 + c.shift);
        EXPECT_DOUBLE_EQ(chart.mViewMax, 100 + c.shift);
        EXPECT_DOUBLE_EQ(chart.mAxes[CWaveWnd::AXIS_LEFT].coordinate.mMinValue, leftMin + c.shift);
        EXPECT_DOUBLE_EQ(chart.mAxes[CWaveWnd::AXIS_RIGHT].coordinate.mMaxValue, rightMax + c.shift);
        EXPECT_EQ(chart.mScroll, c.scroll);
        for (int a : {CWaveWnd::AXIS_TOP, CWaveWnd::AXIS_BOTTOM}) {
            EXPECT_EQ(chart.mAxes[a].coordinate.mMinValue, c.timeShift);
            // Both ends shift by the same amount: a drag slides the range and does not stretch it.
            EXPECT_EQ(chart.mAxes[a].coordinate.mMaxValue, kN - 1 + c.timeShift);
        }
        const bool changed = c.shift != 0 || c.scroll != 0;
        EXPECT_EQ(chart.mDirty, changed ? 1 : 0);
        EXPECT_EQ(backend.InvalidateCount(&chart) > invalidated, changed);
        // Moves after the release drag nothing.
        chart.OnMouse(ui::MouseEvent{ui::MOUSE_MOVE, 0, 0, false, 0});
        EXPECT_DOUBLE_EQ(chart.mViewMin, -100 + c.shift);
        EXPECT_EQ(chart.mScroll, c.scroll);
    }
}

TEST_F(CWaveWndTest, DragsNeedAShownChannel) {
    chart.mValueDrag = chart.mTimeDrag = 1;
    // With the channel shown, 50 columns and 40 rows would scroll by 16 samples and move the view
    // by 80. With nothing shown there is no curve to drag, and both stay.
    chart.Channel(0).shown = 0;
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_DOWN, 100, 50, false, 0});
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_MOVE, 150, 90, false, 0});
    EXPECT_EQ(chart.mViewMin, -100);
    EXPECT_EQ(chart.mScroll, 0);
}

TEST_F(CWaveWndTest, MarkerBarsStandUnderTheHighestShownCurve) {
    // Black plot; channel 0 at 50 (row 25), channel 1 at 80 (row 10) but hidden in the first pass.
    chart.mMarkers = 1;
    // The positions are sample numbers within a screen, not pixels.
    chart.mMarkerPositions = {0, 16, 48};
    chart.mChannelCount = 2;
    tagWAVECHANNEL& upper = chart.Channel(1);
    upper.buffer.SetSampleType(WAVE_SAMPLE_DOUBLE);
    upper.buffer.SetSamplesPerScreen(kN);
    upper.buffer.SetPointCount(1);
    upper.color = RGB(0, 0, 255);
    // A constant 80 lies on row 100 x (100 - 80) / 200 = 10, above channel 0's row 25, so the two
    // passes expect different bar tops.
    std::vector<double> high(2 * kN, 80.0);
    upper.buffer.AddSamples(high.data(), 2 * kN);
    Feed([](int) { return 50.0; });
    const uint32_t yellow = 0xFFFF00;
    struct Case {
        int upperShown;
        int top;  // the bar's first row
    } cases[] = {{0, 25}, {1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upperShown);
        // Showing or hiding a curve changes only the composed layer, so Compose is enough and
        // mDirty is left alone.
        upper.shown = c.upperShown;
        chart.Compose();
        // e = 16 and 48: x = trunc(200 / 64 x e) = 50 and 150, three columns from x - 1.
        for (int x : {50, 150}) {
            // Each column is sampled every fourth row from just below the curve that sets the
            // height down to the plot's bottom, so a bar that stops early is noticed.
            for (int column = x - 1; column <= x + 1; ++column)
                for (int y = c.top + 3; y < kH; y += 4) {
                    if (std::abs(y - 25) <= 2) continue;  // channel 0's curve lies over the bar
                    EXPECT_EQ(Pixel(column, y), yellow) << column << "," << y;
                }
            EXPECT_EQ(Pixel(x - 2, 60), 0u) << x;
            EXPECT_EQ(Pixel(x + 2, 60), 0u) << x;
            // Above the curve there must be no bar: it ends at the highest shown curve and does
            // not fill the plot's height.
            EXPECT_NE(Pixel(x, c.top - 3), yellow) << x;
        }
        // e = 0 is cut by the plot's left edge: columns 0 and 1.
        EXPECT_EQ(Pixel(0, 80), yellow);
        EXPECT_EQ(Pixel(1, 80), yellow);
        EXPECT_EQ(Pixel(2, 80), 0u);
    }
    // The bars are drawn on the composed layer only, and not at all with the flag off.
    EXPECT_EQ(StaticPixel(50, 80), 0u);
    chart.mMarkers = 0;
    chart.Compose();
    EXPECT_EQ(Pixel(50, 80), 0u);
}

TEST_F(CWaveWndTest, CaptionCountsScreensInThePlotInItsColour) {
    // The axis moves the plot's left edge to column 40. Without it the plot and the window would
    // be the same rectangle, and a caption placed in the wrong one would go unnoticed.
    chart.mAxes[CWaveWnd::AXIS_LEFT].shown = 1;
    chart.mAxes[CWaveWnd::AXIS_LEFT].thickness = 40;
    chart.mDirty = 1;
    chart.mCaption = 1;
    chart.mCaptionPrefix = "F";
    chart.mCaptionFont = ui::CreateFontW(-16, 0, 700, L"黑体");
    chart.mCaptionColor = RGB(0, 255, 0);
    // The red curve along row 50 has no green: green ink is the caption's alone.
    Feed([](int) { return 0.0; });
    // Feed delivered two screens and these 64 samples make a third, so the number in the caption
    // is 3.
    chart.Channel(0).buffer.AddSamples(std::vector<double>(kN, 0.0).data(), kN);
    // Two opposite corners, top left and bottom right, show that the format is passed on and both
    // edges of the plot are respected.
    const UINT formats[] = {ui::DT_LEFT, ui::DT_RIGHT | ui::DT_BOTTOM | ui::DT_SINGLELINE};
    for (UINT format : formats) {
        SCOPED_TRACE(format);
        chart.mCaptionFormat = format;
        chart.Compose();
        // What "%s%lld" of the prefix and the three screens received draws in the plot rectangle.
        const int pw = kW - 40;
        std::vector<uint32_t> expected(static_cast<size_t>(pw) * kH, 0);
        {
            // The reference is drawn with the same font and text functions into a buffer of the
            // plot's size, its rows pw x 4 bytes apart. The comparison therefore does not depend
            // on how the font's glyphs look.
            ui::DC dc(expected.data(), pw, kH, pw * 4);
            dc.SetBkMode(ui::TRANSPARENT);
            dc.SelectFont(chart.mCaptionFont);
            dc.SetTextColor(RGB(0, 255, 0));
            dc.DrawText(L"F3", RECT{0, 0, pw, kH}, format);
        }
        int green = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool ink = (Pixel(x, y) & 0x00FF00) != 0 && (Pixel(x, y) & 0xFF00FF) == 0;
                // The reference starts at the plot's edge, so window column x is its column x -
                // 40. Nothing is wanted left of that.
                const bool wanted = x >= 40 && (expected[y * pw + x - 40] & 0x00FF00) != 0;
                green += ink;
                EXPECT_EQ(ink, wanted) << x << "," << y;
                // One wrong pixel is enough; going on could report thousands of them for a caption
                // that is off by one.
                if (ink != wanted) return;
            }
        // Guards against two empty pictures agreeing with each other.
        EXPECT_GT(green, 20);
    }
    chart.mCaption = 0;
    chart.Compose();
    for (int x = 0; x < kW; ++x) EXPECT_EQ(Pixel(x, 5) & 0x00FF00, StaticPixel(x, 5) & 0x00FF00);
}

TEST_F(CWaveWndTest, SmoothCurveBendsPastAStepWhereTheStraightOneCannot) {
    // Two levels, 50 (row 25) then -50 (row 75): a straight polyline of width 3 never reaches
    // above row 23; the spline through the same points overshoots before the step.
    Feed([](int i) { return i < kN / 2 ? 50.0 : -50.0; });
    // Counts clearly red pixels in the rows above the given one. The threshold of 0x40 lets a
    // faint smoothed edge pass without counting as curve.
    auto redAbove = [&](int row) {
        int count = 0;
        for (int y = 0; y < row; ++y)
            for (int x = 0; x < kW; ++x) count += ((Pixel(x, y) >> 16) & 0xFF) > 0x40;
        return count;
    };
    chart.Compose();
    EXPECT_EQ(redAbove(23), 0);
    chart.mSmooth = 1;
    chart.Compose();
    EXPECT_GT(redAbove(23), 0);
    // Away from the step both lie on the level's row.
    EXPECT_GT((Pixel(20, 25) >> 16) & 0xFF, 0x80u);
    EXPECT_GT((Pixel(180, 75) >> 16) & 0xFF, 0x80u);
}

}  // namespace
