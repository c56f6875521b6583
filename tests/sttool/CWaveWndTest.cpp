// The waveform chart on the fake window backend: layout, layers, curve and grid pixels where
// the formulas put them, auto-scale, zoom limits, view reset and the read-out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sttool/chart/CWaveWnd.h"
#include "sttool/ui/FakeBackend.h"

namespace {

constexpr int kW = 200, kH = 100, kN = 64;

class CWaveWndTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetBackend(&backend);
        chart.mGrid = 0;
        ASSERT_TRUE(chart.Create(nullptr, 1041, RECT{0, 0, kW, kH}));
        chart.SetSampleCount(kN);
        chart.mDataMin = chart.mViewMin = -100;
        chart.mDataMax = chart.mViewMax = 100;
        chart.mResetMin = -100;
        chart.mResetMax = 100;
        tagWAVECHANNEL& channel = chart.Channel(0);
        channel.color = RGB(255, 0, 0);
        channel.buffer.SetSampleType(WAVE_SAMPLE_DOUBLE);
        channel.buffer.SetSamplesPerScreen(kN);
        channel.buffer.SetPointCount(1);
    }
    void TearDown() override {
        chart.DestroyWindow();
        ui::SetBackend(nullptr);
    }
    void Feed(double (*f)(int)) {
        std::vector<double> samples(2 * kN);
        for (int i = 0; i < 2 * kN; ++i) samples[i] = f(i % kN);
        chart.Channel(0).buffer.AddSamples(samples.data(), 2 * kN);
    }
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
    Feed([](int i) { return i < kN / 2 ? 50.0 : -25.0; });
    chart.Compose();
    ASSERT_NE(chart.GetComposedPixels(), nullptr);
    // Rows of the two levels: round(H (b - v) / (b - a)).
    const int high = static_cast<int>(std::round(kH * (100 - 50.0) / 200)), low = static_cast<int>(std::round(kH * (100 + 25.0) / 200));
    for (int x = 0; x < kW; x += 7) {
        const double q = (kN - 1.0) / (kW - 1);
        const int sample = static_cast<int>(std::round(x * q));
        const int row = sample < kN / 2 ? high : low;
        if (std::abs(sample - kN / 2) <= 1) continue;  // the step between the levels
        EXPECT_EQ(Pixel(x, row), 0xFF0000u) << x;
        EXPECT_EQ(Pixel(x, row == high ? low : high), 0u) << x;
        EXPECT_EQ(Pixel(x, row + 3), 0u) << x;
        EXPECT_EQ(Pixel(x, row - 3), 0u) << x;
    }
}

TEST_F(CWaveWndTest, GridLinesWhereTheLayoutPutsThem) {
    chart.mGrid = 1;
    chart.mDirty = 1;
    chart.Compose();
    // The grid is on the static layer, under the curves. Cell height 100 / 16 clamped to 8; columns 200 / 8 = 25, made even: 24.
    EXPECT_EQ(chart.mCellHeight, 8.0);
    EXPECT_EQ(chart.mCellWidth, 200.0 / 24);
    const uint32_t grid = 0x5F20, centre = 0xE3CF57;
    const int n = static_cast<int>(std::trunc(kH / 8.0)), vmargin = (kH - n * 8) / 2;
    for (int i = 0; i <= n; ++i) {
        const int y = static_cast<int>(std::trunc(i * 8.0 + vmargin));
        if (y >= kH || y == kH / 2) continue;
        EXPECT_EQ(StaticPixel(3, y), grid) << y;
    }
    EXPECT_EQ(StaticPixel(3, kH / 2), centre);
    EXPECT_EQ(StaticPixel(kW / 2, 3), centre);
    const double cw = 200.0 / 24;
    const int u = static_cast<int>(std::trunc(kW / cw));
    const int hmargin = (kW - static_cast<int>(std::trunc(u * cw))) / 2;
    for (int i = 0; i <= u; ++i) {
        const int x = static_cast<int>(std::trunc(i * cw + hmargin));
        if (x >= kW || x == kW / 2) continue;
        EXPECT_EQ(StaticPixel(x, 5), grid) << x;
        EXPECT_EQ(StaticPixel(x + 1, 5), 0u) << x;
    }
}

TEST_F(CWaveWndTest, NarrowPlotHasNoColumns) {
    chart.mGrid = 1;
    chart.MoveWindow(RECT{0, 0, 12, 100});
    chart.Compose();
    EXPECT_EQ(chart.mCellWidth, 0.0);
    ASSERT_NE(chart.GetComposedPixels(), nullptr);
}

TEST_F(CWaveWndTest, ZeroSizeFreesTheLayers) {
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
    Feed([](int) { return 5.0; });
    chart.Compose();
    EXPECT_EQ(chart.mViewMin, -100);
    EXPECT_EQ(chart.mViewMax, 100);
    Feed([](int i) { return i % 2 ? 10.0 : 30.0; });
    chart.Compose();
    EXPECT_EQ(chart.mViewMin, 20 - 15);
    EXPECT_EQ(chart.mViewMax, 20 + 15);
}

TEST_F(CWaveWndTest, CtrlWheelKeepsZoomWithinLimits) {
    chart.mTimeWheelZoom = 1;
    Feed([](int i) { return double(i); });
    auto wheel = [&](int delta) { chart.OnMouse(ui::MouseEvent{ui::MOUSE_WHEEL, kW / 2, kH / 2, true, delta}); };
    for (int k = 0; k < 30; ++k) wheel(-120);
    EXPECT_GE(chart.mZoom, 0.125);
    EXPECT_LT(chart.mZoom * 0.8, 0.125);
    EXPECT_EQ(chart.Channel(0).buffer.GetHeldScreens(), static_cast<int>(std::ceil(1 / chart.mZoom)) + 1);
    for (int k = 0; k < 60; ++k) wheel(120);
    EXPECT_LE(chart.mZoom, kN * 0.5);
    EXPECT_GT(chart.mZoom * 1.25, kN * 0.5);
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
    ASSERT_NE(chart.mZoom, 1.0);
    ASSERT_NE(chart.mViewMax, 100);
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEFT_DOUBLE, 30, 20, false, 0});
    EXPECT_EQ(chart.mZoom, 1.0);
    EXPECT_EQ(chart.mScroll, 0);
    EXPECT_EQ(chart.mViewMin, -100);
    EXPECT_EQ(chart.mViewMax, 100);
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
    Feed([](int i) { return i * 0.5; });
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_MOVE, 100, 40, false, 0});
    // Column 100 of 200 shows sample round(100 x 63 / 199) = 32.
    EXPECT_EQ(chart.GetReadoutText(), L"Wave:0, Sample:32, Value:16.0");
    EXPECT_TRUE(chart.IsReadoutActive());
    // The tip follows the pointer on the screen and goes when the pointer leaves.
    POINT at{0, 0};
    EXPECT_EQ(backend.GetTrackingTip(&chart, &at), L"Wave:0, Sample:32, Value:16.0");
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 40);
    chart.OnMouse(ui::MouseEvent{ui::MOUSE_LEAVE, 0, 0, false, 0});
    EXPECT_FALSE(chart.IsReadoutActive());
    EXPECT_EQ(backend.GetTrackingTip(&chart), L"");
}

}  // namespace
