/*
 * Draws GDI-style shapes and text with cairo straight into pixel memory that the caller owns and
 * must keep alive as long as the DC. Shape methods build a path and hand it to FillAndStroke,
 * which applies the selected brush and pen; the line methods stroke with the pen alone. Fonts are
 * LOGFONTW copies behind registry handles, turned into a pango description and layout each time
 * text is measured or drawn. A DC whose pixels were refused has no cairo context, and its drawing
 * methods then do nothing.
 */
#include "sttool/ui/Gdi.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

#include "common/platform/process_wide/gdi_objects.h"
#include "common/platform/text_convert.h"

namespace ui {

namespace {

void DeleteFontObject(void* object) { delete static_cast<LOGFONTW*>(object); }

// The deleter passed here has to be the one CreateFontIndirectW registers fonts with.
const LOGFONTW* LookupFont(HFONT font) {
    return static_cast<const LOGFONTW*>(GdiLookupObject(font, DeleteFontObject));
}

// Without a selected font the dialogs draw in the system's 9 pt face.
constexpr int kDefaultFontPixels = 12;
constexpr wchar_t kChineseFace[] = L"黑体";
constexpr char kChineseFamily[] = "WenQuanYi Micro Hei";

}  // namespace

// The 64-bit product cannot overflow; a quotient that does not fit an int gives -1, which is also
// an ordinary result for some inputs. Half the divisor is added to the magnitude before dividing:
// for -5 x 1 / 2 that is (5 + 1) / 2 = 3, so the result is -3.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t product = int64_t{a} * b;
    // Halves away from zero, as Windows rounds.
    const int64_t half = (c < 0 ? -int64_t{c} : int64_t{c}) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -int64_t{c} : int64_t{c});
    const int64_t result = negative ? -magnitude : magnitude;
    return result > INT32_MAX || result < INT32_MIN ? -1 : static_cast<int>(result);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) return nullptr;
    auto* copy = new (std::nothrow) LOGFONTW(*font);
    if (copy == nullptr) return nullptr;
    // Ends the name even if the caller filled all 32 characters, since it is later read up to its
    // terminator.
    copy->lfFaceName[31] = 0;
    HFONT handle = GdiRegisterObject(copy, DeleteFontObject);
    if (handle == nullptr) delete copy;
    return handle;
}

HFONT CreateFontW(int height, int width, int weight, const wchar_t* face) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfWeight = weight;
    // At most 31 characters are copied into a zeroed array, so the name stays terminated. A null
    // face leaves it empty, which selects the default family.
    if (face != nullptr) std::wcsncpy(font.lfFaceName, face, 31);
    return CreateFontIndirectW(&font);
}

// On failure the output is left untouched; NewFontDescription relies on that to keep its defaults.
BOOL GetFontDescription(HFONT font, LOGFONTW* out) {
    const LOGFONTW* found = LookupFont(font);
    if (found == nullptr || out == nullptr) return FALSE;
    *out = *found;
    return TRUE;
}

std::string FontFamilyForFace(const wchar_t* face) {
    if (face == nullptr || *face == 0 || std::wcscmp(face, kChineseFace) == 0) return kChineseFamily;
    std::string narrow;
    return WideToUtf8(face, std::wcslen(face), narrow) ? narrow : std::string(kChineseFamily);
}

DC::DC(HBITMAP dib) {
    const tagDIBOBJECT* object = GdiGetDIBObject(dib);
    // Cairo has no bottom-up surfaces: the tool's layers are made top-down.
    if (object == nullptr || object->header.biBitCount != 32 || !object->topDown) return;
    const int width = object->header.biWidth, height = std::abs(object->header.biHeight);
    Init(object->bits, width, height, width * 4);
}

DC::DC(uint32_t* pixels, int width, int height, int strideBytes) {
    Init(reinterpret_cast<unsigned char*>(pixels), width, height, strideBytes);
}

// The stride must hold a full row and be a multiple of 4, as cairo requires for 32-bit pixels. On
// a refusal the members keep their null and zero values, which is what IsValid reports.
void DC::Init(unsigned char* pixels, int width, int height, int strideBytes) {
    if (pixels == nullptr || width <= 0 || height <= 0 || strideBytes < width * 4 || strideBytes % 4 != 0) return;
    mSurface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, strideBytes);
    if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error object rather than null, so a failed surface is released too.
        cairo_surface_destroy(mSurface);
        mSurface = nullptr;
        return;
    }
    mCairo = cairo_create(mSurface);
    mWidth = width;
    mHeight = height;
}

DC::~DC() {
    if (mCairo != nullptr) cairo_destroy(mCairo);
    if (mSurface != nullptr) {
        // Makes sure finished drawing has reached the caller's pixels before the surface goes.
        cairo_surface_flush(mSurface);
        cairo_surface_destroy(mSurface);
    }
}

void DC::SelectPen(COLORREF color, int width) {
    mPenColor = color;
    // A width of 0 marks the null pen, so a selected pen is at least 1 wide.
    mPenWidth = std::max(1, width);
}

void DC::SelectBrush(COLORREF color) {
    mBrushColor = color;
    mHasBrush = true;
}

void DC::SetSource(COLORREF color) {
    cairo_set_source_rgb(mCairo, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

// The fill comes first so that the outline lies on top of it. Both calls preserve the path for the
// next step, and it is dropped at the end so the next shape starts empty.
void DC::FillAndStroke() {
    cairo_set_antialias(mCairo, mAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (mHasBrush) {
        SetSource(mBrushColor);
        cairo_fill_preserve(mCairo);
    }
    if (mPenWidth > 0) {
        SetSource(mPenColor);
        cairo_set_line_width(mCairo, mPenWidth);
        cairo_stroke_preserve(mCairo);
    }
    cairo_new_path(mCairo);
}

void DC::FillSolidRect(const RECT& r, COLORREF color) {
    if (mCairo == nullptr) return;
    cairo_set_antialias(mCairo, CAIRO_ANTIALIAS_NONE);
    SetSource(color);
    cairo_rectangle(mCairo, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(mCairo);
}

// Outlines run through pixel centres, inside the bounding box, as GDI's do.
void DC::Rectangle(int left, int top, int right, int bottom) {
    if (mCairo == nullptr || right <= left || bottom <= top) return;
    // For (0, 0, 10, 10) the path runs from 0.5 to 9.5, so a pen 1 wide covers pixels 0 to 9 and
    // stays inside the box.
    cairo_rectangle(mCairo, left + 0.5, top + 0.5, right - left - 1.0, bottom - top - 1.0);
    FillAndStroke();
}

void DC::Ellipse(int left, int top, int right, int bottom) {
    // A side of 1 would give a scale of 0 below, which puts the cairo context into an error state.
    if (mCairo == nullptr || right - left < 2 || bottom - top < 2) return;
    // A fresh path: an arc joins the current point (where text was drawn last) with a line.
    cairo_new_path(mCairo);
    cairo_save(mCairo);
    cairo_translate(mCairo, (left + right) / 2.0, (top + bottom) / 2.0);
    cairo_scale(mCairo, (right - left - 1) / 2.0, (bottom - top - 1) / 2.0);
    cairo_arc(mCairo, 0, 0, 1, 0, 2 * M_PI);
    // Restored before the stroke, otherwise the pen width would be scaled with the unit circle.
    cairo_restore(mCairo);
    FillAndStroke();
}

void DC::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (mCairo == nullptr || right <= left || bottom <= top) return;
    const double l = left + 0.5, t = top + 0.5, r = right - 0.5, b = bottom - 0.5;
    // Radii are half the ellipse's size, capped at half the side: a box 20 x 10 with a 30 x 4
    // ellipse gets rx = min(15, 9.5) = 9.5 and ry = min(2, 4.5) = 2.
    const double rx = std::min(ellipseWidth / 2.0, (r - l) / 2), ry = std::min(ellipseHeight / 2.0, (b - t) / 2);
    auto corner = [&](double cx, double cy, double from) {
        cairo_save(mCairo);
        cairo_translate(mCairo, cx, cy);
        // The lower bound keeps the scale from becoming 0 with square corners or a box one pixel
        // wide.
        cairo_scale(mCairo, std::max(rx, 1e-3), std::max(ry, 1e-3));
        cairo_arc(mCairo, 0, 0, 1, from, from + M_PI / 2);
        cairo_restore(mCairo);
    };
    cairo_new_path(mCairo);
    // Clockwise from the top right; cairo joins each arc to the end of the one before with a
    // straight line, which makes the sides.
    corner(r - rx, t + ry, -M_PI / 2);
    corner(r - rx, b - ry, 0);
    corner(l + rx, b - ry, M_PI / 2);
    corner(l + rx, t + ry, M_PI);
    cairo_close_path(mCairo);
    FillAndStroke();
}

void DC::Polygon(const POINT* points, int count) {
    if (mCairo == nullptr || points == nullptr || count < 2) return;
    // Areas that the outline encloses an even number of times stay unfilled, as in GDI's default
    // mode.
    cairo_set_fill_rule(mCairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(mCairo, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(mCairo, points[i].x + 0.5, points[i].y + 0.5);
    cairo_close_path(mCairo);
    FillAndStroke();
}

void DC::Polyline(const POINT* points, int count) {
    if (mCairo == nullptr || points == nullptr || count < 1 || mPenWidth <= 0) return;
    cairo_set_antialias(mCairo, mAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(mCairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(mCairo, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(mCairo, mPenWidth);
    SetSource(mPenColor);
    cairo_move_to(mCairo, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(mCairo, points[i].x + 0.5, points[i].y + 0.5);
    // A line of no length with round caps leaves a dot, so a single point still shows.
    if (count == 1) cairo_line_to(mCairo, points[0].x + 0.5, points[0].y + 0.5);
    cairo_stroke(mCairo);
}

void DC::CardinalSpline(const POINT* points, int count, double tension) {
    if (mCairo == nullptr || points == nullptr || count < 2 || mPenWidth <= 0) {
        Polyline(points, count);
        return;
    }
    cairo_set_antialias(mCairo, mAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(mCairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(mCairo, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(mCairo, mPenWidth);
    SetSource(mPenColor);
    auto at = [&](int i) { return points[std::clamp(i, 0, count - 1)]; };
    // Control points lie a third of the tangent away from the ends, and the end points stand in
    // for missing neighbours. With tension 0.5 and x = 0, 30, 60, k is 1/6 and the first segment's
    // controls are at 5 and 20 (plus the half pixel). Tension 0 gives straight lines.
    const double k = tension / 3.0;
    cairo_move_to(mCairo, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 0; i + 1 < count; ++i) {
        const POINT p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        cairo_curve_to(mCairo, p1.x + 0.5 + k * (p2.x - p0.x), p1.y + 0.5 + k * (p2.y - p0.y),
                       p2.x + 0.5 - k * (p3.x - p1.x), p2.y + 0.5 - k * (p3.y - p1.y), p2.x + 0.5, p2.y + 0.5);
    }
    cairo_stroke(mCairo);
}

void DC::MoveTo(int x, int y) { mCurrent = POINT{x, y}; }

void DC::LineTo(int x, int y) {
    const POINT line[2] = {mCurrent, POINT{x, y}};
    Polyline(line, 2);
    // The position moves on even when no pen is selected. It is kept apart from cairo's current
    // point, which the shapes and text reset.
    mCurrent = line[1];
}

void DC::BitBlt(int x, int y, int width, int height, const uint32_t* pixels, int strideBytes) {
    if (mCairo == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), CAIRO_FORMAT_RGB24, width, height, strideBytes);
    if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS) {
        cairo_save(mCairo);
        // Replaces the target pixels instead of blending; the save around it keeps the operator
        // and source from leaking into later drawing.
        cairo_set_operator(mCairo, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(mCairo, source, x, y);
        cairo_rectangle(mCairo, x, y, width, height);
        cairo_fill(mCairo);
        cairo_restore(mCairo);
    }
    cairo_surface_destroy(source);
}

// Defaults are filled in first and survive a handle that is no font. The sign of the height is
// ignored, so -12 and 12 both give 12 pixels, and the absolute size keeps pango from scaling by
// resolution.
PangoFontDescription* NewFontDescription(HFONT handle) {
    LOGFONTW font{};
    font.lfHeight = -kDefaultFontPixels;
    font.lfWeight = 400;
    GetFontDescription(handle, &font);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, FontFamilyForFace(font.lfFaceName).c_str());
    const int pixels = font.lfHeight != 0 ? std::abs(font.lfHeight) : kDefaultFontPixels;
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(font.lfWeight > 0 ? font.lfWeight : 400));
    if (font.lfItalic != 0) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
    return description;
}

// Needs a valid context; the caller releases the layout with g_object_unref. Pango copies the
// description, so it can be freed at once.
PangoLayout* DC::MakeLayout(const std::wstring& text) {
    PangoLayout* layout = pango_cairo_create_layout(mCairo);
    PangoFontDescription* description = NewFontDescription(mFont);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    std::string utf8;
    WideToUtf8(text.data(), text.size(), utf8);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    return layout;
}

SIZE DC::GetTextExtent(const std::wstring& text) {
    if (mCairo == nullptr) return SIZE{0, 0};
    PangoLayout* layout = MakeLayout(text);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return SIZE{width, height};
}

int DC::CountUnknownGlyphs(const std::wstring& text) {
    if (mCairo == nullptr) return -1;
    PangoLayout* layout = MakeLayout(text);
    const int unknown = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return unknown;
}

void DC::TextOut(int x, int y, const std::wstring& text) {
    if (mCairo == nullptr) return;
    // Measured first because DrawText clips to its rectangle; an empty text has no width and draws
    // nothing.
    const SIZE extent = GetTextExtent(text);
    DrawText(text, RECT{x, y, x + extent.cx, y + extent.cy}, DT_LEFT);
}

void DC::DrawText(const std::wstring& text, const RECT& r, UINT format) {
    if (mCairo == nullptr || r.right <= r.left || r.bottom <= r.top) return;
    PangoLayout* layout = MakeLayout(text);
    // Pango shortens text only once a width is set, and this has to precede the measuring so that
    // alignment uses the shortened size.
    if ((format & DT_END_ELLIPSIS) != 0) {
        pango_layout_set_width(layout, (r.right - r.left) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    if ((format & DT_SINGLELINE) != 0) pango_layout_set_single_paragraph_mode(layout, TRUE);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    int x = r.left, y = r.top;
    // Text wider than the rectangle starts outside it and loses both ends to the clip: 120 in a
    // width of 100 starts at -10. Right alignment wins over centring if both are given.
    if ((format & DT_CENTER) != 0) x += (r.right - r.left - width) / 2;
    if ((format & DT_RIGHT) != 0) x = r.right - width;
    if ((format & DT_VCENTER) != 0) y += (r.bottom - r.top - height) / 2;
    if ((format & DT_BOTTOM) != 0) y = r.bottom - height;
    cairo_save(mCairo);
    cairo_rectangle(mCairo, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(mCairo);
    if (mBkMode == OPAQUE) {
        cairo_set_antialias(mCairo, CAIRO_ANTIALIAS_NONE);
        SetSource(mBkColor);
        cairo_rectangle(mCairo, x, y, width, height);
        cairo_fill(mCairo);
    }
    SetSource(mTextColor);
    cairo_move_to(mCairo, x, y);
    pango_cairo_show_layout(mCairo, layout);
    // The text leaves its origin as the current point, which a save does not cover.
    cairo_new_path(mCairo);
    cairo_restore(mCairo);
    g_object_unref(layout);
}

}  // namespace ui
