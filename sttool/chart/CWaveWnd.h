#pragma once
// A self-drawn chart of up to 256 sample channels over a scrolling time window: four optional
// axes, a grid, a plot picture, zoom and pan by mouse and a read-out of the sample under the
// pointer. Two pixel layers of the window size: a static one (background, picture, grid,
// labels) redrawn only when dirty, and the composed one made on every paint.
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/CPtrArrayCtrl.h"
#include "sttool/chart/CWaveBuffer.h"
#include "sttool/chart/CWaveCoordinate.h"
#include "sttool/picture/Bitmap.h"
#include "sttool/ui/Window.h"

class CWaveWnd;

class IWaveDrawHook {
public:
    virtual ~IWaveDrawHook() = default;
    virtual void DrawStaticLayer(CWaveWnd* chart, uint32_t* pixels, uint64_t user) = 0;
    // True when it drew the channel itself.
    virtual bool DrawChannel(CWaveWnd* chart, int channel, ui::DC& dc, uint64_t user) = 0;
    virtual void DrawComposedLayer(CWaveWnd* chart, uint32_t* pixels, uint64_t user) = 0;
};

class IWaveReadoutHook {
public:
    virtual ~IWaveReadoutHook() = default;
    virtual std::wstring ReadoutText(CWaveWnd* chart, int channel, int sample, double value, uint64_t user) = 0;
};

struct tagWAVECHANNEL {
    int shown = 1;
    COLORREF color = 0;
    CWaveBuffer buffer;
    CPtrArrayCtrl points;
    int readout = 1;
    std::string readoutFormat;
};

struct tagWAVEAXIS {
    CWaveCoordinate coordinate;
    RECT strip{0, 0, 0, 0};
    int shown = 0;
    int thickness = 0;
};

class CWaveWnd : public ui::Window {
public:
    static constexpr int kMaxChannels = 256;
    enum { AXIS_LEFT = 0, AXIS_TOP = 1, AXIS_RIGHT = 2, AXIS_BOTTOM = 3 };

    CWaveWnd();
    ~CWaveWnd() override;

    bool Create(ui::Window* parent, int id, const RECT& rect);
    void SetSampleCount(int n);
    void UpdateLayout();
    void RebuildLayers();
    void DrawStaticLayer();
    void Compose();
    void ShowReadout(POINT point);
    // Copies the composed layer to the device context (what a paint shows).
    void OnPaint(ui::DC& dc) override;
    void OnSize(int cx, int cy) override;
    void OnMouse(const ui::MouseEvent& event) override;
    void OnDestroy() override;

    // The layers (null while the window has no area).
    const uint32_t* GetComposedPixels() const { return mComposedPixels; }
    const uint32_t* GetStaticPixels() const { return mStaticPixels; }
    tagWAVECHANNEL& Channel(int i) { return *mChannels[i]; }
    const std::wstring& GetReadoutText() const { return mReadoutText; }
    bool IsReadoutActive() const { return mTipActive != 0; }

    int mWidth = 0, mHeight = 0;
    int mSmooth = 0;
    int mPlotFill = 1;
    int mPlotPictureMode = 0;
    uint32_t mPlotColor = 0;
    Gdiplus::Bitmap* mPlotPicture = nullptr;  // owned
    Gdiplus::Bitmap* mScaledPicture = nullptr;  // owned
    int mCurveWidth = 3;
    int mGrid = 1;
    int mGridRows = 16;
    int mGridThickness = 1;
    uint32_t mGridColor = 0x5F20;
    uint32_t mGridCentreColor = 0xE3CF57;
    int mChannelCount = 1;
    COLORREF mBackground;
    RECT mPlot{0, 0, 0, 0};
    double mCellWidth = 8.0, mCellHeight = 8.0;
    int mDirty = 0;
    double mTimeMin = 0.0, mTimeMax = 63.0;
    int mSamplesPerScreen = 64;
    int mScroll = 0;
    double mZoom = 1.0;
    double mResetMin = -32767.0, mResetMax = 32767.0;
    double mDataMin = -32767.0, mDataMax = 32767.0;
    double mViewMin = -32767.0, mViewMax = 32767.0;
    int mAutoScale = 0;
    int mTimeAxesFollowCount = 1;
    int mValueAxesFollow = 1;
    tagWAVEAXIS mAxes[4];
    HFONT mAxisFont = nullptr;
    int mValueWheelZoom = 0, mValueDrag = 0, mTimeWheelZoom = 0, mTimeDrag = 0;
    int mDragging = 0, mFirstHorizontalMove = 1, mFirstVerticalMove = 1;
    POINT mDragStart{0, 0};
    int mCaption = 0;
    std::string mCaptionPrefix;
    HFONT mCaptionFont = nullptr;
    COLORREF mCaptionColor = 0;
    UINT mCaptionFormat = ui::DT_LEFT;
    int mMarkers = 0;
    int mMarkerWidth = 3;
    uint32_t mMarkerColor = 0xFFFF00;
    std::vector<int> mMarkerPositions;
    IWaveDrawHook* mDrawHook = nullptr;
    uint64_t mDrawHookUser = 0;
    IWaveReadoutHook* mReadoutHook = nullptr;
    uint64_t mReadoutHookUser = 0;

private:
    void FreeLayers();
    void DrawGrid();
    void DrawAxisLabels(ui::DC& dc, const tagWAVEAXIS& axis);
    void DrawMarkerBars();
    void DrawCurve(ui::DC& dc, const tagWAVECHANNEL& channel);
    void ResetView();
    void HideReadout();
    bool AnyChannelShown() const;
    bool AnyReadout() const;
    void Changed();
    void SetValueAxes(double lo, double hi);
    void SetTimeAxes(double lo, double hi);

    std::unique_ptr<tagWAVECHANNEL> mChannels[kMaxChannels];
    HBITMAP mComposed = nullptr, mStatic = nullptr;
    uint32_t* mComposedPixels = nullptr;
    uint32_t* mStaticPixels = nullptr;
    // The curve's points as drawn, kept so that a paint allocates nothing.
    std::vector<POINT> mCurvePoints;
    std::wstring mReadoutText;
    int mTipActive = 0;
    POINT mLastPointer{-1, -1};
    int mTrackingLeave = 0;
};
