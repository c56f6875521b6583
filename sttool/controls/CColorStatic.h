#pragma once
// An owner-drawn static: a background picture or colour, text in one call or in evenly spaced
// lines, and an animated GIF stepped on the control's own timer.
#include <string>
#include <vector>

#include "common/imaging/CGifDecoder.h"
#include "sttool/picture/Bitmap.h"
#include "sttool/picture/GraphicsObjects.h"
#include "sttool/ui/Window.h"

namespace Gdiplus {
class Graphics;
}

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

private:
    void StopAnimation();
    void ShowCanvas();
    void DrawTextLines(Gdiplus::Graphics& graphics, const std::wstring& text, const RECT& area);

    Gdiplus::Bitmap* mPicture = nullptr;
    CGifDecoder mDecoder;
    HFONT mFont = nullptr;
    Gdiplus::StringFormat mFormat;
};
