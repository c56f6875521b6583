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

}  // namespace Gdiplus
