#include "sttool/uiwx/NativeFont.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sttool/ui/Gdi.h"

namespace ui {

namespace {

constexpr const char* kRuleKey = "zolt-layer-font";
constexpr const char* kPixelsKey = "zolt-layer-font-pixels";
constexpr const char* kAskedKey = "zolt-layer-font-asked";

// The control's font as a style rule of its own, above the theme's and the toolkit's: an exact
// pixel size (a toolkit font given in pixels reaches the style rounded through points).
void SetStyleFont(GtkWidget* widget, const LOGFONTW& font, int pixels) {
    if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kPixelsKey)) == pixels) return;
    auto* css = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget), kRuleKey));
    if (css == nullptr) {
        css = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_USER);
        g_object_set_data_full(G_OBJECT(widget), kRuleKey, css, g_object_unref);
    }
    char rule[256];
    std::snprintf(rule, sizeof rule, "* { font-family: \"%s\"; font-size: %dpx; font-weight: %d; font-style: %s; }",
                  FontFamilyForFace(font.lfFaceName).c_str(), pixels, font.lfWeight >= 700 ? 700 : 400,
                  font.lfItalic != 0 ? "italic" : "normal");
    gtk_css_provider_load_from_data(css, rule, -1, nullptr);
    g_object_set_data(G_OBJECT(widget), kPixelsKey, GINT_TO_POINTER(pixels));
}

// The frame a widget draws around its content (border and padding), both sides together.
wxSize FrameOf(GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder border{}, padding{};
    gtk_style_context_get_border(style, state, &border);
    gtk_style_context_get_padding(style, state, &padding);
    return wxSize(border.left + border.right + padding.left + padding.right,
                  border.top + border.bottom + padding.top + padding.bottom);
}

// A text's logical size in the font, laid out as the widget lays its text out.
wxSize TextSize(GtkWidget* widget, const wxString& text, const LOGFONTW& font, int pixels) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, FontFamilyForFace(font.lfFaceName).c_str());
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
    pango_font_description_set_weight(description, font.lfWeight >= 700 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    if (font.lfItalic != 0) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
    PangoLayout* layout = pango_layout_new(gtk_widget_get_pango_context(widget));
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, text.utf8_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    pango_font_description_free(description);
    return wxSize(width, height);
}

// The room the control needs for its caption in the font, and where the font goes.
wxSize Needed(wxWindow* native, const LOGFONTW& font, int pixels) {
    auto* widget = static_cast<GtkWidget*>(native->GetHandle());
    if (auto* label = dynamic_cast<wxStaticText*>(native))
        return TextSize(widget, label->GetLabel(), font, pixels) + FrameOf(widget);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(native)) {
        // An entry asks for room for many characters; its value and the caret are what must fit.
        const wxString value = edit->GetValue().empty() ? wxString("0") : edit->GetValue();
        return TextSize(widget, value, font, pixels) + FrameOf(widget) + wxSize(1, 0);
    }
    if (auto* button = dynamic_cast<wxButton*>(native)) {
        GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
        return TextSize(widget, button->GetLabel(), font, pixels) + FrameOf(widget) +
               (child != nullptr ? FrameOf(child) : wxSize());
    }
    if (auto* list = dynamic_cast<wxChoice*>(native)) {
        // The widest item in the cell view (with its cell's margin), beside the arrow, inside the
        // list's button.
        wxSize text = TextSize(widget, "0", font, pixels);
        for (const wxString& item : list->GetStrings()) {
            const wxSize size = TextSize(widget, item, font, pixels);
            text = wxSize(std::max(text.x, size.x), std::max(text.y, size.y));
        }
        wxSize margin;
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
        for (GList* cell = cells; cell != nullptr; cell = cell->next) {
            int x = 0, y = 0;
            gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(cell->data), &x, &y);
            margin = wxSize(std::max(margin.x, 2 * x), std::max(margin.y, 2 * y));
        }
        g_list_free(cells);
        text += margin;
        GtkWidget* cell = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
        GtkWidget* row = cell != nullptr ? gtk_widget_get_parent(cell) : nullptr;
        GtkWidget* frame = row != nullptr ? gtk_widget_get_parent(row) : nullptr;
        wxSize around = frame != nullptr && frame != widget ? FrameOf(frame) : wxSize();
        if (row != nullptr && GTK_IS_CONTAINER(row)) {
            // Each other part stands one box spacing from its neighbour.
            const int spacing = GTK_IS_BOX(row) ? gtk_box_get_spacing(GTK_BOX(row)) : 0;
            GList* parts = gtk_container_get_children(GTK_CONTAINER(row));
            for (GList* part = parts; part != nullptr; part = part->next) {
                auto* other = static_cast<GtkWidget*>(part->data);
                if (other == cell || !gtk_widget_get_visible(other)) continue;
                int width = 0, height = 0;
                gtk_widget_get_preferred_width(other, &width, nullptr);
                gtk_widget_get_preferred_height(other, &height, nullptr);
                around.x += width + spacing;
                text.y = std::max(text.y, height);
            }
            g_list_free(parts);
        }
        return text + around;
    }
    int width = 0, height = 0;
    gtk_widget_get_preferred_width(widget, &width, nullptr);
    gtk_widget_get_preferred_height(widget, &height, nullptr);
    return wxSize(width, height);
}

// What a control was last asked to show: the font and its box; whether a fit is under way, and
// whether one was asked while it was.
struct tagLAYERFONT {
    wxWindow* native;
    LOGFONTW font;
    int width, height;
    bool fitting, again;
};

void FitOnce(const tagLAYERFONT& asked) {
    wxWindow* native = asked.native;
    int pixels = std::max(1, std::abs(static_cast<int>(asked.font.lfHeight)));
    bool whole = false;
    for (;; --pixels) {
        const wxSize needed = Needed(native, asked.font, pixels);
        whole = needed.x <= asked.width && needed.y <= asked.height;
        if (whole || pixels <= kSmallestCaptionPixels) break;
    }
    auto* widget = static_cast<GtkWidget*>(native->GetHandle());
    SetStyleFont(widget, asked.font, pixels);
    // A button's label and a list's cell view carry the toolkit's font of their own.
    if (GTK_IS_BIN(widget))
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) SetStyleFont(child, asked.font, pixels);
    if (dynamic_cast<wxStaticText*>(native) != nullptr)
        gtk_label_set_ellipsize(GTK_LABEL(widget), whole ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
}

// Measuring a part may bring its style up to date, which asks for a fit within this one: the
// fit is then made again with what it now measures.
void Fit(tagLAYERFONT& asked) {
    if (asked.fitting) {
        asked.again = true;
        return;
    }
    asked.fitting = true;
    do {
        asked.again = false;
        FitOnce(asked);
    } while (asked.again);
    asked.fitting = false;
}

// The theme's frame of a new control holds until the style rules added to it reach its style (at
// the toolkit's next frame), and its parts (a list's button and arrow, a button's label) take
// theirs after the control's own: the fit is made again whenever any of their styles changes, so
// the first one equals any later one in the same box.
void StyleUpdated(GtkWidget*, gpointer data) { Fit(*static_cast<tagLAYERFONT*>(data)); }

void PartStyleUpdated(GtkWidget* control, GtkWidget*) {
    if (auto* asked = static_cast<tagLAYERFONT*>(g_object_get_data(G_OBJECT(control), kAskedKey)))
        Fit(*asked);
}

// Every part inside the control, its own internal ones too.
void FollowParts(GtkWidget* control, GtkWidget* widget) {
    if (!GTK_IS_CONTAINER(widget)) return;
    std::vector<GtkWidget*> parts;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* part, gpointer list) { static_cast<std::vector<GtkWidget*>*>(list)->push_back(part); },
        &parts);
    for (GtkWidget* part : parts) {
        // Gone with the control's object, whichever of the two goes first.
        g_signal_connect_object(part, "style-updated", G_CALLBACK(PartStyleUpdated), control,
                                G_CONNECT_SWAPPED);
        FollowParts(control, part);
    }
}

}  // namespace

void ApplyLayerFont(wxWindow* native, HFONT font, int width, int height) {
    LOGFONTW description{};
    if (native == nullptr || !GetFontDescription(font, &description)) return;
    // A font of height 0 is the toolkit's own size.
    if (description.lfHeight == 0) return;
    auto* widget = static_cast<GtkWidget*>(native->GetHandle());
    auto* asked = static_cast<tagLAYERFONT*>(g_object_get_data(G_OBJECT(widget), kAskedKey));
    if (asked == nullptr) {
        asked = new tagLAYERFONT{};
        g_object_set_data_full(G_OBJECT(widget), kAskedKey, asked,
                               [](gpointer data) { delete static_cast<tagLAYERFONT*>(data); });
        g_signal_connect(widget, "style-updated", G_CALLBACK(StyleUpdated), asked);
        FollowParts(widget, widget);
    }
    asked->native = native;
    asked->font = description;
    asked->width = width;
    asked->height = height;
    Fit(*asked);
}

}  // namespace ui
