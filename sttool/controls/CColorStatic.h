#pragma once
// An owner-drawn static: a background picture or colour, text in one call or in evenly spaced
// lines, and an animated GIF stepped on the control's own timer. It draws straight into the
// device context of its paint; what a paint needs beyond that (the picture premultiplied, the
// fonts as pango describes them, the lines' places) is kept between paints, so a paint allocates
// nothing once the control has drawn.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/imaging/CGifDecoder.h"
#include "sttool/picture/Bitmap.h"
#include "sttool/picture/GraphicsObjects.h"
#include "sttool/ui/Window.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFontDescription PangoFontDescription;

class CColorStatic : public ui::Window {
public:
    enum { kTimerAnimation = 1 };

    CColorStatic();
    ~CColorStatic() override;

    bool Create(ui::Window* parent, int id, const RECT& rect, const std::wstring& text = L"");
    // Picture (copied; may be null), background, text (null keeps the window text), font size in
    // points, weight and horizontal alignment (0 near, 1 centre, 2 far).
    void SetContent(Gdiplus::Bitmap* picture, COLORREF background, const wchar_t* text, int pointSize, int weight,
                    int alignment);
    // The program's "PNG" resource of that id (from 1) as the picture, then SetContent.
    void SetContentFromPng(int resourceId, COLORREF background, const wchar_t* text, int pointSize, int weight,
                           int alignment);
    // A still picture (taken over) in place of whatever showed.
    void SetPicture(Gdiplus::Bitmap* picture);
    // An animation from GIF bytes: its first frame shows, then the timer steps it at its delay.
    bool SetAnimation(const unsigned char* gif, int length);

    // Tops of the text lines of the given heights in a rectangle (top, height): spacing above
    // 0 is fixed, else spread evenly; lineAlignment 0 near, 1 centre, 2 far, other: from 0.
    static std::vector<double> LayoutLines(const std::vector<int>& heights, double top, double height, int spacing,
                                           int lineAlignment);

    Gdiplus::Bitmap* GetPicture() const { return mPicture; }
    CGifDecoder& GetDecoder() { return mDecoder; }
    Gdiplus::StringFormat& GetStringFormat() { return mFormat; }

    COLORREF mBackground;
    int mLoop = 1;
    int mReturnToFirst = 0;
    COLORREF mTextColor;
    RECT mTextRect{0, 0, 0, 0};
    int mLineSpacing = -1;

    void OnPaint(ui::DC& dc) override;
    void OnTimer(UINT id) override;
    void OnDestroy() override;
    // The text is drawn with the window's font, as the device context of a drawn item holds it:
    // a resize that gives the control a scaled font scales the text.
    void OnFontChanged() override;

private:
    static void LayoutLines(const int* heights, size_t count, double top, double height, int spacing,
                            int lineAlignment, double* tops);
    void StopAnimation();
    void ShowCanvas();
    void ReplacePicture(Gdiplus::Bitmap* picture);
    void DescribeFonts();
    bool PreparePicture();
    void DrawText(cairo_t* cr, const wchar_t* text, size_t length, const Gdiplus::RectF& layout);
    void DrawTextLines(cairo_t* cr, const std::wstring& text, const RECT& area);

    Gdiplus::Bitmap* mPicture = nullptr;
    CGifDecoder mDecoder;
    HFONT mFont = nullptr;
    Gdiplus::StringFormat mFormat;

    // mPicture premultiplied, made again when the picture changes (its memory kept while the
    // size stays: an animation's frames reuse it).
    cairo_surface_t* mPictureSurface = nullptr;
    bool mPictureChanged = true;
    // The window's font (mFont before it has one) as the lines are measured with it and as the
    // text is drawn with it.
    PangoFontDescription* mMeasureFont = nullptr;
    PangoFontDescription* mTextFont = nullptr;
    std::string mUtf8;
    std::vector<std::pair<size_t, size_t>> mLines;
    std::vector<int> mLineHeights;
    std::vector<double> mLineTops;
};
