/*
 * Draws a chart of several sample channels and lets the mouse move and zoom it. Two bitmaps of
 * window size carry the picture: the static layer holds background, grid and axis labels and is
 * redrawn when mDirty is set, while Compose copies it at each paint and adds markers, curves and
 * caption on top. Mouse handling changes the view range, zoom and scroll, adjusts the axis ranges
 * to match and calls Changed. OnSize has to run before anything can be painted, since it leads to
 * the bitmaps being created.
 */
#include "sttool/chart/CWaveWnd.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "common/imaging/BitmapFile.h"
#include "common/imaging/BufferDraw.h"
#include "common/imaging/CommonColorTable.h"
#include "common/imaging/DrawLine.h"
#include "common/platform/process_wide/gdi_objects.h"
#include "common/platform/text_convert.h"
#include "sttool/chart/WaveMath.h"
#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/ui/Backend.h"
#include "sttool/ui/SysColors.h"

namespace {

int Trunc(double v) { return static_cast<int>(RoundClamped(std::trunc(v), INT32_MIN, INT32_MAX)); }

std::wstring Wide(const std::string& text) { return Utf8ToWide(text.data(), text.size()); }

}  // namespace

CWaveWnd::CWaveWnd() : mBackground(ui::GetSysColor(ui::COLOR_BTNFACE)) {
    for (int i = 0; i < kMaxChannels; ++i) {
        mChannels[i] = std::make_unique<tagWAVECHANNEL>();
        mChannels[i]->color = gCommonColorTable[i % 5][(i / 5) % 10];
        char format[64];
        // The doubled percent signs survive as %d and %.1f; ShowReadout fills them with an int
        // sample number and a double value, so a replacement format has to take the same two in
        // that order.
        std::snprintf(format, sizeof(format), "Wave:%d, Sample:%%d, Value:%%.1f", i);
        mChannels[i]->readoutFormat = format;
    }
    const int labels[4] = {5, 22, 5, 22};
    for (int a = 0; a < 4; ++a) {
        tagWAVEAXIS& axis = mAxes[a];
        axis.coordinate.mVertical = (a == AXIS_LEFT || a == AXIS_RIGHT) ? 1 : 0;
        axis.coordinate.mLabelCount = labels[a];
        axis.thickness = axis.coordinate.mVertical != 0 ? 40 : 20;
    }
    // Puts the labels of these two axes against the plot: right-aligned in the left strip,
    // bottom-aligned in the top one.
    mAxes[AXIS_LEFT].coordinate.mNearSide = 0;
    mAxes[AXIS_TOP].coordinate.mNearSide = 0;
    SetValueAxes(mDataMin, mDataMax);
    SetTimeAxes(mTimeMin, mTimeMax);
    mAxisFont = ui::CreateFontW(-ui::MulDiv(8, ui::kScreenDpi, 72), 0, 400, L"黑体");
}

CWaveWnd::~CWaveWnd() {
    // OnDestroy clears the pointers it frees, so the calls below cannot free the same object again
    // after it has run. It leaves the axis font alone, which is released here.
    DestroyWindow();
    FreeLayers();
    Gdiplus_DeleteBitmap(mPlotPicture);
    Gdiplus_DeleteBitmap(mScaledPicture);
    DeleteObject(mAxisFont);
    DeleteObject(mCaptionFont);
}

bool CWaveWnd::Create(ui::Window* parent, int id, const RECT& rect) {
    if (!ui::Window::Create(parent, id, rect, L"", ui::WINDOW_STATIC)) return false;
    OnSize(rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

// Changes the label range alone: the view range is separate state, and the labels are redrawn once
// Changed has been called.
void CWaveWnd::SetValueAxes(double lo, double hi) {
    for (int a : {AXIS_LEFT, AXIS_RIGHT}) {
        mAxes[a].coordinate.mMinValue = lo;
        mAxes[a].coordinate.mMaxValue = hi;
    }
}

void CWaveWnd::SetTimeAxes(double lo, double hi) {
    for (int a : {AXIS_TOP, AXIS_BOTTOM}) {
        mAxes[a].coordinate.mMinValue = lo;
        mAxes[a].coordinate.mMaxValue = hi;
    }
}

// Needed after anything that alters grid, labels or view. New samples need just a repaint, since
// Compose rebuilds the curves each time.
void CWaveWnd::Changed() {
    mDirty = 1;
    Invalidate(true);
}

void CWaveWnd::SetSampleCount(int n) {
    mSamplesPerScreen = std::max(1, n);
    for (auto& channel : mChannels) channel->buffer.SetSamplesPerScreen(mSamplesPerScreen);
    mZoom = 1.0;
    mScroll = 0;
    // Back to two held screens, which is enough for zoom 1 at any scroll.
    for (auto& channel : mChannels) channel->buffer.SetPointCount(1);
    if (mTimeAxesFollowCount != 0) {
        mTimeMin = 0;
        mTimeMax = n > 0 ? n - 1 : 0;
        SetTimeAxes(mTimeMin, mTimeMax);
        for (int a : {AXIS_TOP, AXIS_BOTTOM}) {
            mAxes[a].coordinate.mWrapLow = 0;
            mAxes[a].coordinate.mWrapHigh = n > 0 ? n - 1 : 0;
            // Lets the axis range run past the screen while scrolling and still read as sample
            // numbers: with n = 1000, a value of 1050 shows as 50.
            mAxes[a].coordinate.mWrapPeriod = std::max(1, n);
        }
        Changed();
    }
}

void CWaveWnd::UpdateLayout() {
    for (tagWAVEAXIS& axis : mAxes)
        if (axis.shown == 0) axis.thickness = 0;
    const int W = mWidth, H = mHeight;
    const int l = mAxes[AXIS_LEFT].thickness, r = mAxes[AXIS_RIGHT].thickness;
    const int t = mAxes[AXIS_TOP].thickness, b = mAxes[AXIS_BOTTOM].thickness;
    mAxes[AXIS_LEFT].strip = RECT{0, t, l, H - b};
    mAxes[AXIS_RIGHT].strip = RECT{W - r, t, W, H - b};
    mAxes[AXIS_TOP].strip = RECT{l, 0, W - r, t};
    mAxes[AXIS_BOTTOM].strip = RECT{l, H - b, W - r, H};
    mPlot = RECT{l, t, W - r, H - b};
    for (tagWAVEAXIS& axis : mAxes) axis.coordinate.mRect = axis.strip;
    if (mGrid != 0) {
        const int pw = mPlot.right - mPlot.left, ph = mPlot.bottom - mPlot.top;
        // A plot 260 pixels high with 10 rows gets cells 26 high; 4 rows would give 65, which is
        // cut to 40, so more rows than asked for are drawn.
        mCellHeight = std::clamp(static_cast<double>(ph) / std::max(1, mGridRows), 8.0, 40.0);
        int columns = Trunc(pw / mCellHeight);
        // An even count puts a line on the centre: 320 pixels with cells 26 high give 12 columns
        // of about 26.7 pixels.
        columns -= columns % 2;
        // A plot narrower than two cells has no columns to divide into.
        mCellWidth = columns > 0 ? static_cast<double>(pw) / columns : 0.0;
    }
}

// The pixel pointers point into the bitmaps and have to go with them; null pixels are what the
// paint methods test for.
void CWaveWnd::FreeLayers() {
    DeleteObject(mComposed);
    DeleteObject(mStatic);
    mComposed = mStatic = nullptr;
    mComposedPixels = mStaticPixels = nullptr;
}

void CWaveWnd::RebuildLayers() {
    FreeLayers();
    if (mWidth <= 0 || mHeight <= 0) return;
    void* bits = nullptr;
    mComposed = CreateHBitmap(&bits, mWidth, mHeight, 32, nullptr, 0);
    mComposedPixels = static_cast<uint32_t*>(bits);
    bits = nullptr;
    mStatic = CreateHBitmap(&bits, mWidth, mHeight, 32, nullptr, 0);
    mStaticPixels = static_cast<uint32_t*>(bits);
    if (mComposedPixels == nullptr || mStaticPixels == nullptr) {
        FreeLayers();
        return;
    }
    UpdateLayout();
    // Scaled once per rebuild instead of at each paint. The target size comes from the plot
    // rectangle, so UpdateLayout has to run first.
    Gdiplus_DeleteBitmap(mScaledPicture);
    mScaledPicture = nullptr;
    if (mPlotPicture != nullptr && mPlot.right > mPlot.left && mPlot.bottom > mPlot.top)
        mScaledPicture = Gdiplus_ResizeBitmap(mPlotPicture, mPlot.right - mPlot.left, mPlot.bottom - mPlot.top, 0, 0);
    Changed();
}

void CWaveWnd::OnSize(int cx, int cy) {
    // The same size still gets through when the bitmaps are missing, as after OnDestroy.
    if (cx == mWidth && cy == mHeight && (mComposed != nullptr || cx <= 0 || cy <= 0)) return;
    mWidth = cx;
    mHeight = cy;
    RebuildLayers();
}

void CWaveWnd::DrawGrid() {
    const int l = mPlot.left, t = mPlot.top, r = mPlot.right, b = mPlot.bottom;
    const double cw = mCellWidth, ch = mCellHeight;
    const int thickness = std::max(1, mGridThickness);
    std::vector<uint32_t> line(static_cast<size_t>(thickness), mGridColor), centre(static_cast<size_t>(thickness), mGridCentreColor);
    auto draw = [&](int x0, int y0, int x1, int y1, const std::vector<uint32_t>& pattern) {
        DrawLineOnBuffer(reinterpret_cast<unsigned char*>(mStaticPixels), PackPoint(x0, y0), PackPoint(x1, y1), mWidth,
                         mHeight, mWidth * 4, 4, thickness, pattern.data(), nullptr);
    };
    if (r <= l || b <= t) return;
    if (ch > 0) {
        const int n = Trunc((b - t) / ch);
        // Splits the leftover evenly: 260 pixels with cells of 40 give 6 rows, 20 pixels left and
        // a margin of 10, so the lines fall at 10, 50 and on to 250.
        const int margin = ((b - t) - Trunc(n * ch)) / 2;
        for (int i = 0; i <= n; ++i) {
            const int y = t + Trunc(i * ch + margin);
            draw(l, y, r - 1, y, line);
        }
    }
    draw(l, t + (b - t) / 2, r - 1, t + (b - t) / 2, centre);
    if (cw > 0) {
        const int u = Trunc((r - l) / cw);
        const int margin = ((r - l) - Trunc(u * cw)) / 2;
        for (int i = 0; i <= u; ++i) {
            const int x = l + Trunc(i * cw + margin);
            draw(x, t, x, b - 1, line);
        }
    }
    draw(l + (r - l) / 2, t, l + (r - l) / 2, b - 1, centre);
}

void CWaveWnd::DrawAxisLabels(ui::DC& dc, const tagWAVEAXIS& axis) {
    const CWaveCoordinate& c = axis.coordinate;
    const RECT& s = axis.strip;
    const bool vertical = c.mVertical != 0;
    const int length = vertical ? s.bottom - s.top : s.right - s.left;
    for (int i = 0; i < c.mLabelCount; ++i) {
        int from = 0, to = 0;
        CWaveCoordinate::eLABEL_ALIGN align = CWaveCoordinate::LABEL_ALIGN_CENTRE;
        c.GetLabelSpan(i, length, &from, &to, &align);
        RECT box;
        // LABEL_ALIGN_START adds no flag, since top and left are the DrawText defaults. DT_VCENTER
        // and DT_BOTTOM take effect on single-line text, hence DT_SINGLELINE.
        UINT format = ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS;
        if (vertical) {
            box = RECT{s.left + c.mLabelOffset, s.top + from, s.right - c.mLabelOffset, s.top + to};
            format |= c.mNearSide != 0 ? ui::DT_LEFT : ui::DT_RIGHT;
            if (align == CWaveCoordinate::LABEL_ALIGN_CENTRE) format |= ui::DT_VCENTER;
            if (align == CWaveCoordinate::LABEL_ALIGN_END) format |= ui::DT_BOTTOM;
        } else {
            box = RECT{s.left + from, s.top + c.mLabelOffset, s.left + to, s.bottom - c.mLabelOffset};
            format |= c.mNearSide != 0 ? 0u : static_cast<UINT>(ui::DT_BOTTOM);
            if (align == CWaveCoordinate::LABEL_ALIGN_CENTRE) format |= ui::DT_CENTER;
            if (align == CWaveCoordinate::LABEL_ALIGN_END) format |= ui::DT_RIGHT;
        }
        dc.DrawText(Wide(c.GetLabelText(i)), box, format);
    }
}

void CWaveWnd::DrawStaticLayer() {
    if (mStaticPixels == nullptr) return;
    UpdateLayout();
    const RECT whole{0, 0, mWidth, mHeight};
    // A COLORREF has red in its low byte while the layer pixels have blue there: 0x00C08040
    // becomes 0xFF4080C0.
    const uint32_t background = 0xFF000000u | GetRValue(mBackground) << 16 | GetGValue(mBackground) << 8 | GetBValue(mBackground);
    DrawColorOnBuffer(background, mStaticPixels, &whole, mWidth * 4);
    if (mPlotFill != 0 && mPlot.right > mPlot.left && mPlot.bottom > mPlot.top) {
        if (mPlotPictureMode != 0 && mScaledPicture != nullptr) {
            // Written straight into the layer from the plot's top-left pixel, with the window's
            // row length as stride so that each picture row lands below the last.
            Gdiplus_GetBitmapBuffer(mScaledPicture, nullptr, Gdiplus::PixelFormat32bppARGB,
                                    reinterpret_cast<unsigned char*>(mStaticPixels + mPlot.top * mWidth + mPlot.left),
                                    mWidth * 4);
        } else {
            DrawColorOnBuffer(mPlotColor, mStaticPixels, &mPlot, mWidth * 4);
        }
    }
    if (mGrid != 0) DrawGrid();
    if (mDrawHook != nullptr) mDrawHook->DrawStaticLayer(this, mStaticPixels, mDrawHookUser);
    {
        // Text goes on last, over the grid and whatever the hook drew; the DC is closed before
        // Compose copies the pixels.
        ui::DC dc(mStatic);
        dc.SetBkMode(ui::TRANSPARENT);
        dc.SelectFont(mAxisFont);
        dc.SetTextColor(ui::GetSysColor(ui::COLOR_WINDOWTEXT));
        for (int a : {AXIS_LEFT, AXIS_TOP, AXIS_RIGHT, AXIS_BOTTOM})
            if (mAxes[a].shown != 0) DrawAxisLabels(dc, mAxes[a]);
    }
    mDirty = 0;
}

void CWaveWnd::DrawMarkerBars() {
    const int w = mPlot.right - mPlot.left, h = mPlot.bottom - mPlot.top;
    if (w <= 0 || h <= 0 || mSamplesPerScreen <= 0) return;
    for (int e : mMarkerPositions) {
        // Positions count samples across the unzoomed screen: w = 500, N = 1000 and e = 200 give
        // column 100.
        const int x = Trunc(static_cast<double>(w) / mSamplesPerScreen * e);
        // The smallest y is the highest on the plot, so the bar reaches up to the topmost curve at
        // this column; where no curve is found there is no bar.
        int best = -1;
        for (int i = 0; i < std::min(mChannelCount, kMaxChannels); ++i) {
            if (mChannels[i]->shown == 0) continue;
            tagWAVESAMPLEINFO info{};
            if (!mChannels[i]->buffer.GetSampleAt(mPlot, mViewMin, mViewMax, mScroll, mZoom, x, &info)) continue;
            if (info.y < h && (best < 0 || info.y < best)) best = info.y;
        }
        if (best < 0) continue;
        const int from = std::clamp(x - mMarkerWidth / 2, 0, w), to = std::clamp(x - mMarkerWidth / 2 + mMarkerWidth, 0, w);
        const RECT bar{mPlot.left + from, mPlot.top + best, mPlot.left + to, mPlot.bottom};
        DrawColorOnBuffer(mMarkerColor, mComposedPixels, &bar, mWidth * 4);
    }
}

void CWaveWnd::DrawCurve(ui::DC& dc, const tagWAVECHANNEL& channel) {
    CPtrArrayCtrl& list = const_cast<CPtrArrayCtrl&>(channel.points);
    const int count = list.GetCount();
    if (count == 0) return;
    std::vector<POINT>& points = mCurvePoints;
    points.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint64_t p = reinterpret_cast<uintptr_t>(list.GetAt(i));
        points[i] = POINT{PackedX(p), PackedY(p)};
    }
    dc.SelectPen(channel.color, mCurveWidth);
    if (mSmooth != 0 && count > 2)
        dc.CardinalSpline(points.data(), count, 0.5);
    else
        dc.Polyline(points.data(), count);
}

void CWaveWnd::Compose() {
    if (mComposedPixels == nullptr) return;
    if (mDirty != 0) DrawStaticLayer();
    // Start values for BuildPoints to widen. If no point is drawn, hi - lo stays negative and
    // auto-scaling is skipped.
    double lo = DBL_MAX, hi = -DBL_MAX;
    const int channels = std::clamp(mChannelCount, 0, kMaxChannels);
    for (int i = 0; i < channels; ++i) {
        tagWAVECHANNEL& channel = *mChannels[i];
        if (channel.shown == 0) continue;
        // Emptied without giving its block back: the next paint fills it again.
        channel.points.DeleteAt(0, channel.points.GetCount());
        channel.buffer.BuildPoints(mPlot, mViewMin, mViewMax, mScroll, mZoom, &channel.points, &lo, &hi);
    }
    // Fits the view to one and a half times the drawn span, centred: values 0..100 give -25..125.
    // The points above were built with the old range, so the new one shows at the repaint that
    // Changed asks for, and a matching width then leaves the view alone.
    if (mAutoScale != 0 && hi - lo > 1e-16 && 1.5 * (hi - lo) != mViewMax - mViewMin) {
        const double centre = (hi + lo) / 2;
        mViewMin = centre - 0.75 * (hi - lo);
        mViewMax = centre + 0.75 * (hi - lo);
        SetValueAxes(mViewMin, mViewMax);
        Changed();
    }
    std::memcpy(mComposedPixels, mStaticPixels, static_cast<size_t>(mWidth) * mHeight * 4);
    // Markers come before the curves so that the curves are drawn over them.
    if (mMarkers != 0) DrawMarkerBars();
    {
        ui::DC dc(mComposed);
        for (int i = 0; i < channels; ++i) {
            tagWAVECHANNEL& channel = *mChannels[i];
            if (channel.shown == 0) continue;
            // When the hook returns true, its drawing replaces the built-in curve.
            if (mDrawHook != nullptr && mDrawHook->DrawChannel(this, i, dc, mDrawHookUser)) continue;
            DrawCurve(dc, channel);
        }
        if (mCaption != 0) {
            int64_t screens = 0;
            for (int i = 0; i < channels; ++i)
                if (mChannels[i]->shown != 0) screens = std::max(screens, mChannels[i]->buffer.GetScreensReceived());
            char text[300];
            std::snprintf(text, sizeof(text), "%s%" PRId64, mCaptionPrefix.c_str(), screens);
            dc.SetBkMode(ui::TRANSPARENT);
            dc.SelectFont(mCaptionFont);
            dc.SetTextColor(mCaptionColor);
            dc.DrawText(Wide(text), mPlot, mCaptionFormat);
        }
    }
    if (mDrawHook != nullptr) mDrawHook->DrawComposedLayer(this, mComposedPixels, mDrawHookUser);
    // New samples may have moved under a resting pointer, so an open tip is refreshed with each
    // paint.
    if (AnyReadout() && mTipActive != 0 && IsWindowVisible()) ShowReadout(mLastPointer);
}

void CWaveWnd::OnPaint(ui::DC& dc) {
    Compose();
    if (mComposedPixels != nullptr) dc.BitBlt(0, 0, mWidth, mHeight, mComposedPixels, mWidth * 4);
}

bool CWaveWnd::AnyChannelShown() const {
    for (int i = 0; i < std::clamp(mChannelCount, 0, kMaxChannels); ++i)
        if (mChannels[i]->shown != 0) return true;
    return false;
}

bool CWaveWnd::AnyReadout() const {
    for (int i = 0; i < std::clamp(mChannelCount, 0, kMaxChannels); ++i)
        if (mChannels[i]->readout != 0) return true;
    return false;
}

// Leaves the repaint to the caller. The value axes go back to mResetMin..mResetMax, a pair kept
// apart from the view's mDataMin..mDataMax.
void CWaveWnd::ResetView() {
    mZoom = 1.0;
    mViewMin = mDataMin;
    mViewMax = mDataMax;
    SetValueAxes(mResetMin, mResetMax);
    SetTimeAxes(mTimeMin, mTimeMax);
    mScroll = 0;
    for (auto& channel : mChannels) channel->buffer.SetPointCount(1);
}

void CWaveWnd::ShowReadout(POINT point) {
    const int x = point.x - mPlot.left;
    // Starting at the window height rules out curves that far from the pointer or farther; on a
    // tie the lower channel wins.
    int bestChannel = -1, bestDistance = mHeight;
    tagWAVESAMPLEINFO best{};
    for (int i = 0; i < std::clamp(mChannelCount, 0, kMaxChannels); ++i) {
        tagWAVECHANNEL& channel = *mChannels[i];
        if (channel.shown == 0 || channel.readout == 0) continue;
        tagWAVESAMPLEINFO info{};
        if (!channel.buffer.GetSampleAt(mPlot, mViewMin, mViewMax, mScroll, mZoom, x, &info)) continue;
        const int distance = std::abs(mPlot.top + info.y - point.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            bestChannel = i;
            best = info;
        }
    }
    if (bestChannel < 0) return;
    const int N = std::max(1, mSamplesPerScreen);
    // Turns the offset within the view into the sample's place in its screen: N = 1024, scroll 100
    // and number 5 give 929.
    const int sample = ((best.sampleNumber + N - mScroll) % N + N) % N;
    if (mReadoutHook != nullptr) {
        mReadoutText = mReadoutHook->ReadoutText(this, bestChannel, sample, best.value, mReadoutHookUser);
    } else {
        char text[200];
        std::snprintf(text, sizeof(text), mChannels[bestChannel]->readoutFormat.c_str(), sample, best.value);
        mReadoutText = Wide(text);
    }
    mTipActive = 1;
    ui::GetBackend().TrackTip(this, mReadoutText, ClientToScreen(point));
}

void CWaveWnd::HideReadout() {
    // Calls the backend just when a tip is up, so repeated moves outside the plot do no work.
    // Clearing the flag also stops Compose from refreshing the tip.
    if (mTipActive != 0) ui::GetBackend().TrackTip(this, L"", POINT{0, 0});
    mTipActive = 0;
}

void CWaveWnd::OnMouse(const ui::MouseEvent& event) {
    // One enabled option is enough for capture and double-click reset; each drag or wheel action
    // then checks its own option.
    const bool anyMouse = mValueWheelZoom != 0 || mValueDrag != 0 || mTimeWheelZoom != 0 || mTimeDrag != 0;
    const int N = std::max(1, mSamplesPerScreen);
    switch (event.kind) {
        case ui::MOUSE_LEFT_DOWN:
            if (!anyMouse) break;
            SetCapture();
            mDragStart = POINT{event.x, event.y};
            mDragging = 1;
            // The first move in each direction needs more than 10 pixels, later ones more than 1,
            // so a click with a small wobble does not shift the view.
            mFirstHorizontalMove = mFirstVerticalMove = 1;
            break;
        case ui::MOUSE_LEFT_UP:
            if (!anyMouse) break;
            ReleaseCapture();
            mDragging = 0;
            mFirstVerticalMove = 0;
            break;
        case ui::MOUSE_LEFT_DOUBLE:
            if (!anyMouse) break;
            ResetView();
            Changed();
            break;
        case ui::MOUSE_MOVE: {
            if (mDragging != 0 && anyMouse) {
                if (!AnyChannelShown()) break;
                const int plotHeight = mPlot.bottom - mPlot.top;
                if (mValueDrag != 0 && plotHeight > 0) {
                    const int dy = event.y - mDragStart.y;
                    if (std::abs(dy) > (mFirstVerticalMove != 0 ? 10 : 1)) {
                        mFirstVerticalMove = 0;
                        mDragStart.y = event.y;
                        // Dragging down raises the range so that the curve follows the pointer: a
                        // span of 1000 over 250 pixels and dy = 20 shift it by 80.
                        const double shift = (mViewMax - mViewMin) / plotHeight * dy;
                        mViewMin += shift;
                        mViewMax += shift;
                        // Shifted rather than set to the view range, since the axes may carry a
                        // different one after ResetView.
                        for (int a : {AXIS_LEFT, AXIS_RIGHT}) {
                            mAxes[a].coordinate.mMinValue += shift;
                            mAxes[a].coordinate.mMaxValue += shift;
                        }
                        Changed();
                    }
                }
                if (mTimeDrag != 0 && mWidth > 0) {
                    const int dx = event.x - mDragStart.x;
                    if (std::abs(dx) > (mFirstHorizontalMove != 0 ? 10 : 1)) {
                        // Counts whole samples: N = 1000, zoom 2, width 500 and dx = 20 give k =
                        // 20. While k is 0 mDragStart.x stays put, so slow movement adds up.
                        const int k = Trunc(dx * (N / mZoom) / mWidth);
                        if (k != 0 && std::abs(k) < Trunc(N / mZoom)) {
                            mFirstHorizontalMove = 0;
                            mDragStart.x = event.x;
                            for (int a : {AXIS_TOP, AXIS_BOTTOM}) {
                                mAxes[a].coordinate.mMinValue -= k;
                                mAxes[a].coordinate.mMaxValue -= k;
                            }
                            // Keeps the scroll in 0..N-1: 990 with k = 20 and N = 1000 gives 10.
                            // When zoomed out, k can be below -N, hence the second modulo.
                            mScroll = ((N + k + mScroll) % N + N) % N;
                            Changed();
                        }
                    }
                }
                break;
            }
            if (!AnyReadout()) break;
            mTrackingLeave = 1;
            const bool inside = event.x >= mPlot.left && event.x < mPlot.right && event.y >= mPlot.top && event.y < mPlot.bottom;
            if (inside) {
                if (event.x != mLastPointer.x || event.y != mLastPointer.y) {
                    mLastPointer = POINT{event.x, event.y};
                    ShowReadout(mLastPointer);
                }
            } else {
                HideReadout();
            }
            break;
        }
        case ui::MOUSE_LEAVE:
            mTrackingLeave = 0;
            HideReadout();
            break;
        case ui::MOUSE_WHEEL: {
            if (!anyMouse || !AnyChannelShown()) break;
            const bool toward = event.wheelDelta <= 0;
            const int plotWidth = mPlot.right - mPlot.left, plotHeight = mPlot.bottom - mPlot.top;
            if (mTimeWheelZoom != 0 && event.ctrl) {
                // The two factors are reciprocal, so one notch back undoes the last. The limits
                // below run from eight screens in view down to two samples.
                const double f = toward ? 0.8 : 1.25;
                const double zoom = f * mZoom;
                if (zoom < 0.125 || zoom > N * 0.5) break;
                const double q = plotWidth > 1 ? (N - 1.0) / (plotWidth - 1) / mZoom : 0.0;
                const int x = event.x - mPlot.left;
                // Finds the sample under the pointer so that it can stay there. N = 1001, 501
                // pixels, zoom 1, scroll 0 and x = 100 give q = 2 and g = 200; with f = 1.25, g2
                // and the scroll become 961, the view starts at sample 40 and column 100 falls on
                // 200 again.
                const int64_t g = ((RoundClamped(N - mScroll + x * q, INT32_MIN, INT32_MAX) % N) + N) % N;
                mZoom = zoom;
                // Zooming out needs more history: zoom 0.8 asks for 2 screens and so holds 3.
                for (auto& channel : mChannels) channel->buffer.SetPointCount(static_cast<int>(std::ceil(1.0 / zoom)));
                const int g2 = Trunc(x * q / f + N - g);
                mScroll = ((N + g2) % N + N) % N;
                const double lo = mTimeMin - g2 + N;
                SetTimeAxes(lo, lo + (mTimeMax - mTimeMin) / zoom);
                Changed();
            } else if (mValueWheelZoom != 0 && plotHeight > 0) {
                // The value under the pointer, which stays fixed while the range scales about it:
                // -100..100 with c = 50 becomes -137.5..112.5 on zooming out.
                const double c = (mViewMin - mViewMax) / plotHeight * (event.y - mPlot.top) + mViewMax;
                const double scale = toward ? 1.25 : 1 / 1.25;
                mViewMax = c + (mViewMax - c) * scale;
                mViewMin = c - (c - mViewMin) * scale;
                SetValueAxes(mViewMin, mViewMax);
                Changed();
            }
            break;
        }
    }
}

// Leaves a state from which the window can be created again: null bitmaps make OnSize rebuild them
// even at the same size, and mDirty forces a fresh static layer.
void CWaveWnd::OnDestroy() {
    FreeLayers();
    Gdiplus_DeleteBitmap(mPlotPicture);
    Gdiplus_DeleteBitmap(mScaledPicture);
    mPlotPicture = mScaledPicture = nullptr;
    DeleteObject(mCaptionFont);
    mCaptionFont = nullptr;
    mDirty = 1;
}
