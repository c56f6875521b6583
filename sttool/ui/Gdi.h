#pragma once
// A small GDI over cairo for the tool's self-drawn windows: a device context on a 32-bit DIB
// (or any 32-bit top-down pixel buffer), pango fonts, pens, brushes, shapes and one-line text.
// Shapes are aliased as GDI draws them; the screen is 96 dpi.
#include <cstdint>
#include <string>

#include "common/platform/win_types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

typedef HGDIOBJ HFONT;

namespace ui {

constexpr int kScreenDpi = 96;

struct LOGFONTW {
    int32_t lfHeight;  // negative: character height in pixels; positive: cell height
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    wchar_t lfFaceName[32];
};

// a x b / c rounded to nearest, -1 when c is 0 (as Windows does).
int MulDiv(int a, int b, int c);

// A font handle of the GDI registry (DeleteObject frees it). Null for a null description.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Face, pixel height and weight: the usual way the dialogs make fonts.
HFONT CreateFontW(int height, int width, int weight, const wchar_t* face);
// The description a font was made from; FALSE for a handle that is no font.
BOOL GetFontDescription(HFONT font, LOGFONTW* out);
// The pango family a face name draws with ("黑体" is WenQuanYi Micro Hei).
std::string FontFamilyForFace(const wchar_t* face);
// The pango description a device context draws the font with (without one, the system's 9 pt
// face); the caller frees it (pango_font_description_free).
PangoFontDescription* NewFontDescription(HFONT font);

enum eTEXT_FORMAT : UINT {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_SINGLELINE = 0x20,
    DT_END_ELLIPSIS = 0x8000,
};
enum eBK_MODE { TRANSPARENT = 1, OPAQUE = 2 };

class DC {
public:
    // On a 32-bit DIB of the GDI registry (top-down or bottom-up).
    explicit DC(HBITMAP dib);
    // On 32-bit pixels (blue in the low byte), rows one stride apart, first row at the top.
    DC(uint32_t* pixels, int width, int height, int strideBytes);
    ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    bool IsValid() const { return mCairo != nullptr; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    cairo_t* GetCairo() { return mCairo; }

    void SelectFont(HFONT font) { mFont = font; }
    HFONT GetFont() const { return mFont; }
    void SetTextColor(COLORREF color) { mTextColor = color; }
    void SetBkColor(COLORREF color) { mBkColor = color; }
    void SetBkMode(int mode) { mBkMode = mode; }
    // A solid pen of that width, or none.
    void SelectPen(COLORREF color, int width = 1);
    void SelectNullPen() { mPenWidth = 0; }
    void SelectBrush(COLORREF color);
    void SelectNullBrush() { mHasBrush = false; }
    void SetAntialias(bool on) { mAntialias = on; }

    void FillSolidRect(const RECT& r, COLORREF color);
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void Polygon(const POINT* points, int count);
    void Polyline(const POINT* points, int count);
    // A cardinal spline through the points (GDI+'s curve), drawn as Bezier segments.
    void CardinalSpline(const POINT* points, int count, double tension);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // Copies 32-bit pixels (rows one stride apart) to (x, y), as a block transfer does.
    void BitBlt(int x, int y, int width, int height, const uint32_t* pixels, int strideBytes);

    // The text's extent as drawn with the selected font (one line per "\n").
    SIZE GetTextExtent(const std::wstring& text);
    // Characters that the selected font has no glyph for.
    int CountUnknownGlyphs(const std::wstring& text);
    // Text at (x, y), its top-left.
    void TextOut(int x, int y, const std::wstring& text);
    // Text in a rectangle: horizontal and vertical alignment, one line, end ellipsis.
    void DrawText(const std::wstring& text, const RECT& r, UINT format);

private:
    void Init(unsigned char* pixels, int width, int height, int strideBytes);
    void FillAndStroke();
    void SetSource(COLORREF color);
    PangoLayout* MakeLayout(const std::wstring& text);

    cairo_surface_t* mSurface = nullptr;
    cairo_t* mCairo = nullptr;
    int mWidth = 0, mHeight = 0;
    HFONT mFont = nullptr;
    COLORREF mTextColor = 0;
    COLORREF mBkColor = 0xFFFFFF;
    int mBkMode = OPAQUE;
    COLORREF mPenColor = 0;
    int mPenWidth = 1;
    COLORREF mBrushColor = 0xFFFFFF;
    bool mHasBrush = true;
    bool mAntialias = false;
    POINT mCurrent{0, 0};
};

}  // namespace ui
