/*
 * Draws images, rectangles and polygons on a bitmap through a cairo surface that mirrors it.
 * FromImage fills the surface from the target once; each drawing method then checks its arguments,
 * cuts the shape to the surface, draws with cairo and calls StoreBack, which converts the whole
 * surface back into the target. Since the surface is not read again from the target, pixels
 * changed in the bitmap by other means are overwritten by the next drawing call. PaintImage works
 * on a bare cairo context and leaves any writing back to its caller.
 */
#include "sttool/picture/Graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "sttool/picture/PixelRows.h"
#include "sttool/picture/ShapeClip.h"

namespace Gdiplus {

namespace {

// Rounded to the nearest value: 200 at alpha 128 becomes 100. Coming back, Unpremultiply gives
// 199, so the round trip is not exact for translucent pixels.
unsigned char Premultiply(unsigned c, unsigned a) { return static_cast<unsigned char>((c * a + 127) / 255); }
unsigned char Unpremultiply(unsigned c, unsigned a) {
    // Alpha 0 has no colour to recover and would divide by zero. The cap covers a colour larger
    // than its alpha, whose quotient would not fit a byte.
    return a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (c * 255 + a / 2) / a));
}

// Straight 32bppARGB (or 24bppRGB, opaque) rows into a premultiplied cairo surface.
void CopyIntoSurface(const Bitmap& bitmap, cairo_surface_t* surface) {
    // cairo needs a flush before its pixels are touched directly, and cairo_surface_mark_dirty
    // afterwards, or it may go on using stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = bitmap.GetWidth();
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        // The straight pixels are read right into the surface row and premultiplied there in
        // place, so no second buffer is needed.
        bitmap.ReadPixels(RECT{0, y, width, y + 1}, PixelFormat32bppARGB, row, stride);
        for (int x = 0; x < width; ++x) {
            unsigned char* p = row + x * 4;
            const unsigned a = p[3];
            if (a == 255) continue;
            p[0] = Premultiply(p[0], a);
            p[1] = Premultiply(p[1], a);
            p[2] = Premultiply(p[2], a);
        }
    }
    cairo_surface_mark_dirty(surface);
}

cairo_surface_t* NewSurface(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through an error surface, not a null pointer; it is destroyed here so
    // that callers need only test for null.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

void SetColor(cairo_t* cr, ARGB color) {
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          (color >> 24) / 255.0);
}

// An error stays on a cairo context for good, so after one failure later drawing calls report
// GenericError too.
Status StatusOf(cairo_t* cr) { return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? Ok : GenericError; }

}  // namespace

cairo_surface_t* CreatePremultipliedSurface(const Bitmap& bitmap) {
    cairo_surface_t* surface = NewSurface(bitmap.GetWidth(), bitmap.GetHeight());
    if (surface != nullptr) CopyIntoSurface(bitmap, surface);
    return surface;
}

// Refuses a surface of another format or size, because CopyIntoSurface trusts the bitmap's
// dimensions when it writes the rows.
bool CopyPremultiplied(const Bitmap& bitmap, cairo_surface_t* surface) {
    if (surface == nullptr || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(surface) != bitmap.GetWidth() ||
        cairo_image_surface_get_height(surface) != bitmap.GetHeight())
        return false;
    CopyIntoSurface(bitmap, surface);
    return true;
}

void PaintImage(cairo_t* cr, cairo_surface_t* premultiplied, double dx, double dy, double dw, double dh, double sx,
                double sy, double sw, double sh, double opacity) {
    // A source rectangle reaching past the picture (the centred crop of a resize can) is cut to
    // the picture: a cairo sub-surface beyond its parent reads outside the pixels.
    const double left = std::max(sx, 0.0), top = std::max(sy, 0.0);
    const double right = std::min(sx + sw, static_cast<double>(cairo_image_surface_get_width(premultiplied)));
    const double bottom = std::min(sy + sh, static_cast<double>(cairo_image_surface_get_height(premultiplied)));
    // Written with a negation so that NaN ends here as well as an empty overlap.
    if (!(right > left && bottom > top)) return;
    // Sampling stays inside the source rectangle; its edge pixels repeat outward.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(premultiplied, left, top, right - left, bottom - top);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_matrix_t matrix;
    // The pattern matrix leads from destination to source, and the step added last is applied
    // first: move by -dx, scale, then shift to the cut part's origin. With sx = -10, sw = 100, dx
    // = 20 and dw = 50, destination 25 gives 5 * 2 - 10 = 0, the part's first column; destination
    // 20 gives -10, which the padding fills with the edge pixel.
    cairo_matrix_init_translate(&matrix, sx - left, sy - top);
    cairo_matrix_scale(&matrix, sw / dw, sh / dh);
    cairo_matrix_translate(&matrix, -dx, -dy);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Save and restore keep the clip and the source pattern from reaching the caller's later
    // drawing.
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(part);
}

Graphics* Graphics::FromImage(Bitmap* target) {
    if (target == nullptr || target->GetPixelFormat() == PixelFormat8bppIndexed) return nullptr;
    auto* graphics = new (std::nothrow) Graphics();
    if (graphics == nullptr) return nullptr;
    graphics->mTarget = target;
    graphics->mSurface = CreatePremultipliedSurface(*target);
    if (graphics->mSurface == nullptr) {
        // The destructor releases whatever was made so far, which is why it tests both pointers
        // for null.
        delete graphics;
        return nullptr;
    }
    graphics->mCairo = cairo_create(graphics->mSurface);
    if (cairo_status(graphics->mCairo) != CAIRO_STATUS_SUCCESS) {
        delete graphics;
        return nullptr;
    }
    // GDI+ draws shapes without anti-aliasing unless asked to.
    cairo_set_antialias(graphics->mCairo, CAIRO_ANTIALIAS_NONE);
    return graphics;
}

Graphics::~Graphics() {
    if (mCairo != nullptr) cairo_destroy(mCairo);
    if (mSurface != nullptr) cairo_surface_destroy(mSurface);
}

// Converts every pixel, not just the area drawn on, so the cost of a drawing call grows with the
// target's size. A pixel with alpha 0 comes back with its colour bytes 0.
void Graphics::StoreBack() {
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    const int width = mTarget->GetWidth();
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < mTarget->GetHeight(); ++y) {
        const unsigned char* source = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned a = source[x * 4 + 3];
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = a == 255 ? source[x * 4 + c] : Unpremultiply(source[x * 4 + c], a);
            row[x * 4 + 3] = static_cast<unsigned char>(a);
        }
        mTarget->WritePixels(RECT{0, y, width, y + 1}, PixelFormat32bppARGB, row.data(), 0);
    }
}

Status Graphics::DrawImage(const Bitmap& source, double dx, double dy, double dw, double dh, double sx, double sy,
                           double sw, double sh, double opacity) {
    if (!(dw > 0 && dh > 0 && sw > 0 && sh > 0)) return SetStatus(InvalidParameter);
    const double right = std::min(sx + sw, static_cast<double>(source.GetWidth()));
    const double bottom = std::min(sy + sh, static_cast<double>(source.GetHeight()));
    // A source rectangle wholly outside the picture is a success that draws nothing, found before
    // the costly premultiplied copy of the whole source is made.
    if (!(right > std::max(sx, 0.0) && bottom > std::max(sy, 0.0))) return SetStatus(Ok);
    cairo_surface_t* whole = CreatePremultipliedSurface(source);
    if (whole == nullptr) return SetStatus(OutOfMemory);
    PaintImage(mCairo, whole, dx, dy, dw, dh, sx, sy, sw, sh, opacity);
    cairo_surface_destroy(whole);
    StoreBack();
    return SetStatus(StatusOf(mCairo));
}

Status Graphics::FillRectangle(ARGB color, double x, double y, double width, double height) {
    if (width < 0 || height < 0) return SetStatus(InvalidParameter);
    if (!ClipRectangleToSurface(x, y, width, height, mTarget->GetWidth(), mTarget->GetHeight())) return Ok;
    SetColor(mCairo, color);
    cairo_rectangle(mCairo, x, y, width, height);
    cairo_fill(mCairo);
    StoreBack();
    return SetStatus(StatusOf(mCairo));
}

Status Graphics::FillPolygon(ARGB color, const Point* points, int count) {
    if (points == nullptr || count < 1) return SetStatus(InvalidParameter);
    std::vector<ClipPoint> polygon;
    polygon.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) polygon.push_back(ClipPoint{double(points[k].X), double(points[k].Y)});
    polygon = ClipPolygonToSurface(std::move(polygon), mTarget->GetWidth(), mTarget->GetHeight());
    // Fewer than three corners left after the cut enclose no area, so the surface and the target
    // stay as they are.
    if (polygon.size() < 3) return Ok;
    SetColor(mCairo, color);
    // The rule stays set on the context. FillRectangle need not reset it, since a single rectangle
    // fills the same under either rule.
    cairo_set_fill_rule(mCairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(mCairo, polygon[0].x, polygon[0].y);
    for (size_t k = 1; k < polygon.size(); ++k) cairo_line_to(mCairo, polygon[k].x, polygon[k].y);
    cairo_close_path(mCairo);
    cairo_fill(mCairo);
    StoreBack();
    return SetStatus(StatusOf(mCairo));
}

Status Graphics::DrawRectangle(ARGB color, double penWidth, double x, double y, double width, double height) {
    if (!(penWidth > 0) || width < 0 || height < 0) return SetStatus(InvalidParameter);
    SetColor(mCairo, color);
    cairo_set_line_width(mCairo, penWidth);
    cairo_set_line_join(mCairo, CAIRO_LINE_JOIN_MITER);
    // Pixel centres lie on whole coordinates for the pen, as in GDI+, half a pixel off cairo's.
    const double left = x + 0.5, top = y + 0.5, right = left + width, bottom = top + height;
    // The pen reaches less than its width from the outline: a mitred right-angle corner
    // penWidth / sqrt(2), a side of length 0 (bevelled where it turns back) penWidth / 2.
    const OutlineRuns outline = CutOutlineToSurface({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, true,
                                                    penWidth, mTarget->GetWidth(), mTarget->GetHeight());
    if (outline.runs.empty()) return Ok;
    // An outline kept whole is drawn as a closed rectangle so that all four corners are mitred.
    // Otherwise the runs are stroked as open lines, since closing them would draw edges that are
    // not part of the rectangle. With a pen of 1 at x = 3, the left side is centred on 3.5 and
    // covers exactly column 3.
    if (outline.closed) {
        cairo_rectangle(mCairo, left, top, width, height);
    } else {
        for (const std::vector<ClipPoint>& run : outline.runs) {
            cairo_move_to(mCairo, run[0].x, run[0].y);
            for (size_t k = 1; k < run.size(); ++k) cairo_line_to(mCairo, run[k].x, run[k].y);
        }
    }
    // One stroke for all runs, so a translucent pen does not darken where they overlap.
    cairo_stroke(mCairo);
    StoreBack();
    return SetStatus(StatusOf(mCairo));
}

}  // namespace Gdiplus
