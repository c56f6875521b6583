// Graphics::DrawString: text laid out by pango in the layout rectangle.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cwchar>
#include <string>

#include "common/platform/text_convert.h"
#include "sttool/picture/Graphics.h"

namespace Gdiplus {

namespace {

// The family and the size are replaced independently: a font with an empty name and size 20
// becomes Sans at 20 pixels.
constexpr const char* kDefaultFamily = "Sans";
constexpr double kDefaultSize = 12.0;

}  // namespace

PangoFontDescription* DescribeFont(const Font* font) {
    PangoFontDescription* description = pango_font_description_new();
    std::string family = kDefaultFamily;
    double size = kDefaultSize;
    int style = FontStyleRegular;
    if (font != nullptr) {
        std::string narrow;
        // A name that cannot be converted to UTF-8 leaves the default family in place instead of
        // failing.
        if (!font->GetFamily().empty() && WideToUtf8(font->GetFamily().data(), font->GetFamily().size(), narrow))
            family = narrow;
        if (font->GetSize() > 0) size = font->GetSize();
        style = font->GetStyle();
    }
    pango_font_description_set_family(description, family.c_str());
    // The absolute size is in device units, so no screen resolution enters as it would with
    // points. 12 pixels are passed as 12 * 1024 = 12288 pango units.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    // Bold and italic are separate bits; style 3 sets both.
    pango_font_description_set_weight(description, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

namespace {

PangoAlignment HorizontalAlignment(StringAlignment alignment, bool rightToLeft) {
    // Near is the start of the reading direction.
    switch (alignment) {
    case StringAlignmentCenter:
        return PANGO_ALIGN_CENTER;
    case StringAlignmentFar:
        // Pango's left and right are taken as physical sides here, so far is the left side when
        // the text reads from right to left.
        return rightToLeft ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    default:
        return rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
    }
}

// The height of the lines that fit whole into the rectangle, in pango units.
int WholeLinesHeight(PangoLayout* layout, int limit) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int height = 0;
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        if (line.y + line.height > limit) break;
        height = line.y + line.height;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return height;
}

}  // namespace

Status Graphics::DrawString(const wchar_t* text, int length, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, ARGB color) {
    if (text == nullptr) return SetStatus(InvalidParameter);
    // A negative length means that the text ends at its null character.
    const size_t count = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
    std::string utf8;
    if (!WideToUtf8(text, count, utf8)) return SetStatus(InvalidParameter);
    const StringFormat defaults;
    PangoFontDescription* description = DescribeFont(font);
    const bool drawn = DrawLaidOutString(mCairo, utf8.data(), static_cast<int>(utf8.size()), description, layoutRect,
                                         format != nullptr ? *format : defaults, color, mTextHint);
    pango_font_description_free(description);
    // Runs after a failure too, so the target shows whatever cairo managed to draw.
    StoreBack();
    return SetStatus(drawn ? Ok : GenericError);
}

// Sets up the layout, measures it, works out its top left corner from the measurements, and only
// then clips and paints. The clips and the colour are undone by cairo_restore before returning.
bool DrawLaidOutString(cairo_t* cr, const char* utf8, int bytes, const PangoFontDescription* font,
                       const RectF& layoutRect, const StringFormat& f, ARGB color, TextRenderingHint hint) {
    const bool rightToLeft = (f.GetFormatFlags() & StringFormatFlagsDirectionRightToLeft) != 0;
    cairo_save(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    // The context's own anti-aliasing setting, turned off for shapes by FromImage, does not apply
    // to text; these font options do. Without the hint they stay at cairo's defaults.
    if (hint == TextRenderingHintAntiAlias) {
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    }
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    if (rightToLeft) {
        pango_context_set_base_dir(pango_layout_get_context(layout), PANGO_DIRECTION_RTL);
        // With automatic direction off, each paragraph takes the base direction instead of one
        // found from its own letters.
        pango_layout_set_auto_dir(layout, FALSE);
    }
    // The layout must be told that its context was altered, or it may keep results worked out with
    // the old options.
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, font);
    const bool noWrap = (f.GetFormatFlags() & StringFormatFlagsNoWrap) != 0;
    if (layoutRect.Width > 0) {
        pango_layout_set_width(layout, static_cast<int>(layoutRect.Width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // A width of -1 means no limit, so lines break only where the text does. Pango then has no
        // rectangle to align in, and x is adjusted by hand further down.
        if (noWrap) pango_layout_set_width(layout, -1);
    }
    pango_layout_set_alignment(layout, HorizontalAlignment(f.GetAlignment(), rightToLeft));
    pango_layout_set_text(layout, utf8, bytes);

    int textWidth = 0, textHeight = 0;
    pango_layout_get_size(layout, &textWidth, &textHeight);
    double shownHeight = textHeight / double(PANGO_SCALE);
    // With the line limit, the height used for vertical alignment and clipping counts only whole
    // lines, so a line cut by the bottom edge is left out altogether.
    if ((f.GetFormatFlags() & StringFormatFlagsLineLimit) != 0 && layoutRect.Height > 0)
        shownHeight = WholeLinesHeight(layout, static_cast<int>(layoutRect.Height * PANGO_SCALE)) / double(PANGO_SCALE);
    double y = layoutRect.Y;
    if (layoutRect.Height > 0) {
        // For a height of 100 and 30 shown, the text starts 35 below the top. Text taller than the
        // rectangle gives a negative offset and starts above it.
        if (f.GetLineAlignment() == StringAlignmentCenter) y += (layoutRect.Height - shownHeight) / 2;
        if (f.GetLineAlignment() == StringAlignmentFar) y += layoutRect.Height - shownHeight;
    }
    double x = layoutRect.X;
    if (layoutRect.Width <= 0 || noWrap) {
        // Without a width to align in, the text's own box is aligned at the point.
        const double w = textWidth / double(PANGO_SCALE);
        const PangoAlignment a = HorizontalAlignment(f.GetAlignment(), rightToLeft);
        const double room = layoutRect.Width > 0 ? layoutRect.Width : 0;
        // Text 80 wide centred in 200 without wrapping moves right by 60. With no width the room
        // is 0, so it moves left by 40 and is centred on X itself.
        if (a == PANGO_ALIGN_CENTER) x += (room - w) / 2;
        if (a == PANGO_ALIGN_RIGHT) x += room - w;
    }
    // Clipped to the rectangle (and to whole lines with the line limit) unless asked not to.
    if ((f.GetFormatFlags() & StringFormatFlagsNoClip) == 0 && layoutRect.Width > 0 && layoutRect.Height > 0) {
        cairo_rectangle(cr, layoutRect.X, layoutRect.Y, layoutRect.Width, layoutRect.Height);
        cairo_clip(cr);
    }
    if ((f.GetFormatFlags() & StringFormatFlagsLineLimit) != 0) {
        // The band is far wider than any usual text, so it limits the height only. It applies even
        // with the no-clip flag, and otherwise narrows the clip set above.
        cairo_rectangle(cr, x - 1e6, y, 2e6, shownHeight);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          (color >> 24) / 255.0);
    // Pango places the layout's top left corner, not its baseline, at the current point.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_font_options_destroy(options);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace Gdiplus
