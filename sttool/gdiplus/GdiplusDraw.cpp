/*
 * Turns integer rectangles into image, shape and text calls on a Graphics object. The two bitmap
 * functions convert destination and source into Area values, work out which part of the source
 * lands where, and end in Draw, which hands both to DrawImage with an opacity. A null graphics or
 * bitmap ends a call silently. A missing destination, layout, colour or brush sets
 * InvalidParameter on the graphics object, where callers must look because the drawing functions
 * return nothing.
 */
#include "sttool/gdiplus/GdiplusDraw.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace {

struct Area {
    double x, y, w, h;
};

// In double: the width of a rectangle from INT_MIN to INT_MAX does not fit an int.
Area AreaOf(const RECT& r) {
    return Area{double(r.left), double(r.top), double(r.right) - r.left, double(r.bottom) - r.top};
}

// A given rectangle is passed on as it stands, not clipped to the bitmap.
Area SourceArea(const Bitmap& bitmap, const RECT* source) {
    return source != nullptr ? AreaOf(*source) : Area{0, 0, double(bitmap.GetWidth()), double(bitmap.GetHeight())};
}

void Draw(Graphics& g, const Bitmap& b, const Area& d, const Area& s, double opacity = 1.0) {
    g.DrawImage(b, d.x, d.y, d.w, d.h, s.x, s.y, s.w, s.h, opacity);
}

}  // namespace

void Gdiplus_DrawText(Graphics* graphics, const wchar_t* text, const RectF* layout, const Color* color,
                      const StringFormat* format, const Font* font) {
    if (graphics == nullptr || text == nullptr || text[0] == 0) return;
    graphics->SetTextRenderingHint(TextRenderingHintAntiAlias);
    if (layout == nullptr || color == nullptr) {
        graphics->SetStatus(InvalidParameter);
        return;
    }
    // The length of -1 makes DrawString read up to the terminating null.
    graphics->DrawString(text, -1, font, *layout, format, color->Argb);
}

void Gdiplus_DrawBitmap(Graphics* graphics, const RECT* dest, Bitmap* bitmap, const RECT* source, int mode) {
    if (graphics == nullptr || bitmap == nullptr) return;
    if (dest == nullptr) {
        graphics->SetStatus(InvalidParameter);
        return;
    }
    const Area d = AreaOf(*dest), s = SourceArea(*bitmap, source);
    // Stops zero and inverted rectangles, because the ratios below divide by the destination size
    // and the tile counts by the source size.
    if (!(d.w > 0 && d.h > 0 && s.w > 0 && s.h > 0)) {
        graphics->SetStatus(InvalidParameter);
        return;
    }
    const double rw = s.w / d.w, rh = s.h / d.h;
    switch (mode) {
    case 0: {
        // The smaller ratio gives the largest part of the source that has the destination's shape.
        // 400 x 200 into 100 x 100 has ratios 4 and 2, so scale 2 takes a 200 x 200 part starting
        // at (100, 0).
        const double scale = std::min(rw, rh);
        const double cw = std::min(s.w, std::trunc(d.w * scale)), ch = std::min(s.h, std::trunc(d.h * scale));
        Draw(*graphics, *bitmap, d, Area{s.x + std::trunc((s.w - cw) / 2), s.y + std::trunc((s.h - ch) / 2), cw, ch});
        break;
    }
    case 1: {
        // The larger ratio shrinks or enlarges the whole source until it fits. 400 x 200 into 100
        // x 100 gives scale 4, a 100 x 50 picture drawn 25 below the top; the strips around it are
        // not painted.
        const double scale = std::max(rw, rh);
        const double fw = std::trunc(s.w / scale), fh = std::trunc(s.h / scale);
        Draw(*graphics, *bitmap,
             Area{d.x + std::trunc((std::max(d.w, fw) - fw) / 2), d.y + std::trunc((std::max(d.h, fh) - fh) / 2), fw, fh}, s);
        break;
    }
    case 2: {
        // Rounded up so that a cut tile covers the remainder: a width of 250 with 100 wide tiles
        // needs 3 columns, and the last is 50 wide.
        const int columns = static_cast<int>(std::ceil(d.w / s.w)), rows = static_cast<int>(std::ceil(d.h / s.h));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const double x = d.x + column * s.w, y = d.y + row * s.h;
                const double tw = std::min(s.w, d.x + d.w - x), th = std::min(s.h, d.y + d.h - y);
                Draw(*graphics, *bitmap, Area{x, y, tw, th}, Area{s.x, s.y, tw, th});
            }
        break;
    }
    case 3: {
        // Each axis is settled by itself: the shorter length is drawn, centred in the destination
        // if the source is smaller, else taken from the source's middle. A 300 wide source on a
        // width of 100 starts 100 pixels in.
        const double cw = std::min(d.w, s.w), ch = std::min(d.h, s.h);
        const double x = d.w >= s.w ? d.x + std::trunc((d.w - s.w) / 2) : d.x;
        const double y = d.h >= s.h ? d.y + std::trunc((d.h - s.h) / 2) : d.y;
        const double fromX = d.w < s.w ? s.x + std::trunc((s.w - d.w) / 2) : s.x;
        const double fromY = d.h < s.h ? s.y + std::trunc((s.h - d.h) / 2) : s.y;
        Draw(*graphics, *bitmap, Area{x, y, cw, ch}, Area{fromX, fromY, cw, ch});
        break;
    }
    default:
        Draw(*graphics, *bitmap, d, s);
        break;
    }
}

void Gdiplus_DrawAlphaBitmap(Graphics* graphics, const RECT* dest, Bitmap* bitmap, const RECT* source, int stretch,
                             unsigned alpha) {
    if (graphics == nullptr || bitmap == nullptr) return;
    if (dest == nullptr) {
        graphics->SetStatus(InvalidParameter);
        return;
    }
    // The colour matrix's alpha factor is (alpha & 0xFF) / 256, so 255 draws at 255/256.
    const double opacity = (alpha & 0xFF) / 256.0;
    const Area d = AreaOf(*dest), s = SourceArea(*bitmap, source);
    if (stretch != 0) {
        Draw(*graphics, *bitmap, d, s, opacity);
        return;
    }
    // The common size is centred in the destination but read from the source's top left corner,
    // unlike mode 3 of Gdiplus_DrawBitmap, which reads the middle.
    const double cw = std::min(d.w, s.w), ch = std::min(d.h, s.h);
    Draw(*graphics, *bitmap, Area{d.x + std::trunc((d.w - cw) / 2), d.y + std::trunc((d.h - ch) / 2), cw, ch},
         Area{s.x, s.y, cw, ch}, opacity);
}

void Gdiplus_FillRect(Graphics* graphics, const RECT* rect, const Brush* brush) {
    if (graphics == nullptr) return;
    if (rect == nullptr || brush == nullptr) {
        graphics->SetStatus(InvalidParameter);
        return;
    }
    const Area a = AreaOf(*rect);
    graphics->FillRectangle(brush->GetColor(), a.x, a.y, a.w, a.h);
}

void Gdiplus_FillPolygon(Graphics* graphics, const Point* points, int count, const Brush* brush) {
    if (graphics == nullptr) return;
    if (brush == nullptr) {
        graphics->SetStatus(InvalidParameter);
        return;
    }
    graphics->FillPolygon(brush->GetColor(), points, count);
}

void Gdiplus_DrawRect(Graphics* graphics, const RECT* rect, ARGB color, float penWidth) {
    if (graphics == nullptr) return;
    if (rect == nullptr) {
        graphics->SetStatus(InvalidParameter);
        return;
    }
    const Area a = AreaOf(*rect);
    // A RECT's right and bottom lie just outside it, so the pen width comes off: from 0 to 10 with
    // a pen of 1 the width is 9.
    graphics->DrawRectangle(color, penWidth, a.x, a.y, a.w - penWidth, a.h - penWidth);
}

int Gdiplus_GetStringFormat(int languageId) {
    // Only the low 16 bits count, so 0x10401 is treated like 1025.
    const int language = languageId & 0xFFFF;
    return language == 1025 || language == 1037 ? StringFormatFlagsDirectionRightToLeft : 0;
}
