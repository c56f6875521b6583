#pragma once
// Drawing on a bitmap with cairo. Our 32bppARGB pixels carry straight alpha and cairo's
// premultiplied alpha: the target is converted into a cairo surface when the graphics object is
// made and written back after every drawing call. Indexed targets cannot be drawn on.
#include <memory>

#include "sttool/picture/Bitmap.h"
#include "sttool/picture/LastStatus.h"
#include "sttool/picture/GraphicsObjects.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFontDescription PangoFontDescription;

namespace Gdiplus {

enum TextRenderingHint { TextRenderingHintSystemDefault = 0, TextRenderingHintAntiAlias = 4 };

class Graphics {
public:
    // Null for a null or indexed target, or short memory. The target must outlive the object.
    static Graphics* FromImage(Bitmap* target);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The last failing status, reset by reading it; SetStatus keeps failures only.
    Status GetLastStatus() { return mLastStatus.Read(); }
    Status SetStatus(Status status) { return mLastStatus.Keep(status); }

    // Source rectangle (in source pixels) stretched bilinearly over the destination rectangle,
    // with the source's alpha times opacity, over what is there.
    Status DrawImage(const Bitmap& source, double dx, double dy, double dw, double dh, double sx, double sy,
                     double sw, double sh, double opacity = 1.0);
    Status FillRectangle(ARGB color, double x, double y, double width, double height);
    // Alternate (even-odd) fill.
    Status FillPolygon(ARGB color, const Point* points, int count);
    // A pen of the width centred on the rectangle's outline.
    Status DrawRectangle(ARGB color, double penWidth, double x, double y, double width, double height);
    // Text laid out by pango in the rectangle; null format: near alignment, wrapping; null
    // font: the default sans font of 12 pixels.
    Status DrawString(const wchar_t* text, int length, const Font* font, const RectF& layout,
                      const StringFormat* format, ARGB color);
    void SetTextRenderingHint(TextRenderingHint hint) { mTextHint = hint; }
    TextRenderingHint GetTextRenderingHint() const { return mTextHint; }

private:
    Graphics() = default;
    void StoreBack();

    Bitmap* mTarget = nullptr;
    cairo_surface_t* mSurface = nullptr;
    cairo_t* mCairo = nullptr;
    LastStatus mLastStatus;
    TextRenderingHint mTextHint = TextRenderingHintSystemDefault;
};

// A cairo image surface holding the bitmap's pixels premultiplied (ARGB32), null on failure.
cairo_surface_t* CreatePremultipliedSurface(const Bitmap& bitmap);
// The same into an ARGB32 surface made before, of the bitmap's size (false when it is not).
bool CopyPremultiplied(const Bitmap& bitmap, cairo_surface_t* surface);

// What the drawing calls do, on any cairo context: a window that draws into its device context
// uses them on its pixels as they are, with no bitmap to convert and write back.

// The source rectangle of a premultiplied surface stretched as Graphics::DrawImage does.
void PaintImage(cairo_t* cr, cairo_surface_t* premultiplied, double dx, double dy, double dw, double dh, double sx,
                double sy, double sw, double sh, double opacity);
// The pango description of a font (null: the default sans font of 12 pixels); the caller frees
// it (pango_font_description_free).
PangoFontDescription* DescribeFont(const Font* font);
// UTF-8 text laid out as Graphics::DrawString does; false when cairo failed.
bool DrawLaidOutString(cairo_t* cr, const char* utf8, int bytes, const PangoFontDescription* font,
                       const RectF& layoutRect, const StringFormat& format, ARGB color, TextRenderingHint hint);

}  // namespace Gdiplus
