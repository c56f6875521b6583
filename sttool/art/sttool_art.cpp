// Draws the test tool's artwork at build time: light lamps, the lid pictures and animations,
// the chart's plot and frame backgrounds in both languages and the program icon. Shapes are
// drawn with cairo, text with the picture layer (pango), files written by our own encoders.
// Usage: sttool_art <output folder>; writes <folder>/image/... and <folder>/resources/...
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sttool/picture/Bitmap.h"
#include "sttool/picture/GifCodec.h"
#include "sttool/picture/Graphics.h"
#include "sttool/picture/GraphicsObjects.h"
#include "sttool/picture/PngCodec.h"

namespace {

using Gdiplus::Bitmap;
using BitmapPtr = std::unique_ptr<Bitmap>;

struct Rgb {
    double r, g, b;
};
Rgb FromHex(uint32_t c) { return Rgb{((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0}; }
void Source(cairo_t* cr, uint32_t c) {
    const Rgb v = FromHex(c);
    cairo_set_source_rgb(cr, v.r, v.g, v.b);
}

// A cairo surface drawn by the callback, turned into our bitmap (straight alpha).
template <class Draw>
BitmapPtr Render(int width, int height, Draw draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    BitmapPtr bitmap(Bitmap::Create(width, height, Gdiplus::PixelFormat32bppARGB));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        unsigned char* out = bitmap->Row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            const unsigned a = p >> 24;
            auto un = [a](unsigned v) { return a == 0 ? 0u : std::min(255u, (v * 255 + a / 2) / a); };
            out[x * 4 + 0] = static_cast<unsigned char>(un(p & 0xFF));
            out[x * 4 + 1] = static_cast<unsigned char>(un((p >> 8) & 0xFF));
            out[x * 4 + 2] = static_cast<unsigned char>(un((p >> 16) & 0xFF));
            out[x * 4 + 3] = static_cast<unsigned char>(a);
        }
    }
    cairo_surface_destroy(surface);
    return bitmap;
}

bool SavePng(const Bitmap& bitmap, const std::string& path) {
    const bool ok = Gdiplus::SavePngFile(bitmap, path.c_str()) == Gdiplus::Ok;
    if (!ok) std::fprintf(stderr, "sttool_art: cannot write %s\n", path.c_str());
    return ok;
}

// A round lamp: a dark rim and a flat centre of the lamp's colour.
BitmapPtr DrawLamp(uint32_t centre) {
    return Render(96, 96, [centre](cairo_t* cr) {
        cairo_arc(cr, 48, 48, 44, 0, 2 * M_PI);
        Source(cr, 0x303030);
        cairo_fill(cr);
        cairo_arc(cr, 48, 48, 38, 0, 2 * M_PI);
        Source(cr, centre);
        cairo_fill(cr);
    });
}

// The toilet from the side: bowl and tank, the seat and the lid hinged at the back. Angles in
// degrees from closed (0) to upright (90); the status dot tells the pictures apart.
constexpr int kLidWidth = 160, kLidHeight = 120;
void DrawToilet(cairo_t* cr, double lidAngle, double seatAngle, uint32_t dot) {
    Source(cr, 0xF0F0F0);
    cairo_paint(cr);
    // Tank and bowl.
    Source(cr, 0xC8D4E0);
    cairo_rectangle(cr, 18, 20, 22, 60);
    cairo_fill(cr);
    cairo_move_to(cr, 40, 78);
    cairo_line_to(cr, 130, 78);
    cairo_curve_to(cr, 128, 100, 100, 108, 80, 108);
    cairo_line_to(cr, 70, 114);
    cairo_line_to(cr, 50, 114);
    cairo_line_to(cr, 50, 100);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Seat, then lid, each a bar hinged at (44, 76) turning up towards the tank.
    auto bar = [cr](double angle, double thickness, uint32_t colour) {
        cairo_save(cr);
        cairo_translate(cr, 44, 76);
        cairo_rotate(cr, -angle * M_PI / 180.0);
        cairo_rectangle(cr, 0, -thickness, 88, thickness);
        Source(cr, colour);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    bar(seatAngle, 5, 0x5A7890);
    cairo_save(cr);
    cairo_translate(cr, 0, -5 * std::cos(seatAngle * M_PI / 180.0));
    bar(lidAngle, 6, 0x2F4F6F);
    cairo_restore(cr);
    cairo_arc(cr, 146, 14, 8, 0, 2 * M_PI);
    Source(cr, dot);
    cairo_fill(cr);
}

bool SaveLidAnimation(const std::string& path, double lidFrom, double lidTo, double seatFrom, double seatTo,
                      uint32_t dot) {
    constexpr int kFrames = 10, kDelayMs = 80;
    std::vector<BitmapPtr> frames;
    std::vector<const Bitmap*> list;
    for (int k = 0; k < kFrames; ++k) {
        const double t = static_cast<double>(k) / (kFrames - 1);
        frames.push_back(Render(kLidWidth, kLidHeight, [&](cairo_t* cr) {
            DrawToilet(cr, lidFrom + (lidTo - lidFrom) * t, seatFrom + (seatTo - seatFrom) * t, dot);
        }));
        list.push_back(frames.back().get());
    }
    const bool ok = Gdiplus::SaveGifAnimation(list.data(), kFrames, kDelayMs, path.c_str()) == Gdiplus::Ok;
    if (!ok) std::fprintf(stderr, "sttool_art: cannot write %s\n", path.c_str());
    return ok;
}

// The chart's plot: white with light ticks along the edges and faint lines, the axis captions.
BitmapPtr DrawPlot(const wchar_t* rangeCaption, const wchar_t* timeCaption) {
    constexpr int w = 640, h = 240;
    BitmapPtr plot = Render(w, h, [](cairo_t* cr) {
        Source(cr, 0xFFFFFF);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        Source(cr, 0xE4E8EE);
        for (int x = 64; x < w; x += 64) {
            cairo_move_to(cr, x + 0.5, 0);
            cairo_line_to(cr, x + 0.5, h);
        }
        for (int y = 48; y < h; y += 48) {
            cairo_move_to(cr, 0, y + 0.5);
            cairo_line_to(cr, w, y + 0.5);
        }
        cairo_stroke(cr);
        Source(cr, 0xB8C0CC);
        for (int x = 16; x < w; x += 16) {
            cairo_move_to(cr, x + 0.5, h);
            cairo_line_to(cr, x + 0.5, h - (x % 64 == 0 ? 8 : 4));
        }
        for (int y = 12; y < h; y += 12) {
            cairo_move_to(cr, 0, y + 0.5);
            cairo_line_to(cr, y % 48 == 0 ? 8 : 4, y + 0.5);
        }
        cairo_stroke(cr);
    });
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(plot.get()));
    if (graphics != nullptr) {
        const Gdiplus::Font font(L"黑体", 14);
        graphics->DrawString(rangeCaption, -1, &font, Gdiplus::RectF{12, 4, 200, 22}, nullptr, 0xFF606A78);
        Gdiplus::StringFormat far(0);
        far.SetAlignment(Gdiplus::StringAlignmentFar);
        graphics->DrawString(timeCaption, -1, &font, Gdiplus::RectF{w - 212.0f, h - 28.0f, 200, 22}, &far, 0xFF606A78);
    }
    return plot;
}

BitmapPtr DrawFrame() {
    return Render(700, 260, [](cairo_t* cr) {
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, 260);
        cairo_pattern_add_color_stop_rgb(fill, 0, 0.93, 0.95, 0.97);
        cairo_pattern_add_color_stop_rgb(fill, 1, 0.84, 0.87, 0.91);
        cairo_set_source(cr, fill);
        cairo_paint(cr);
        cairo_pattern_destroy(fill);
        cairo_set_line_width(cr, 4);
        Source(cr, 0x7A8899);
        cairo_rectangle(cr, 2, 2, 696, 256);
        cairo_stroke(cr);
    });
}

BitmapPtr DrawIcon(int size) {
    return Render(size, size, [size](cairo_t* cr) {
        const double s = size / 16.0;
        cairo_arc(cr, 8 * s, 8 * s, 7.5 * s, 0, 2 * M_PI);
        Source(cr, 0x2F4F6F);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.2 * s);
        Source(cr, 0x7FE0A0);
        for (int k = 1; k <= 3; ++k) {
            cairo_arc(cr, 4 * s, 12 * s, 2.6 * k * s, -M_PI / 2.2, 0.1);
            cairo_stroke(cr);
        }
    });
}

// An icon file of PNG images (the sizes given), as icon resources hold them.
bool SaveIcon(const std::string& folder, const std::string& path) {
    const int sizes[] = {16, 32, 48};
    std::vector<std::string> images;
    for (int size : sizes) {
        const std::string part = folder + "/icon_" + std::to_string(size) + ".png";
        if (!SavePng(*DrawIcon(size), part)) return false;
        FILE* in = std::fopen(part.c_str(), "rb");
        if (in == nullptr) return false;
        std::string bytes;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, n);
        std::fclose(in);
        std::remove(part.c_str());
        images.push_back(bytes);
    }
    std::string ico;
    auto put16 = [&ico](unsigned v) { ico += static_cast<char>(v & 0xFF), ico += static_cast<char>(v >> 8); };
    auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(0), put16(1), put16(3);
    unsigned offset = 6 + 16 * 3;
    for (size_t k = 0; k < 3; ++k) {
        ico += static_cast<char>(sizes[k]), ico += static_cast<char>(sizes[k]), ico += '\0', ico += '\0';
        put16(1), put16(32), put32(static_cast<unsigned>(images[k].size())), put32(offset);
        offset += static_cast<unsigned>(images[k].size());
    }
    for (const std::string& image : images) ico += image;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(ico.data(), 1, ico.size(), out) == ico.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace

// fontconfig (under pango) keeps its configuration for the life of the process; a leak-checking
// build must not fail the art step over it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
// pango starts fontconfig on a thread of its own; the thread checker sees that uninstrumented
// start-up inside those libraries, not in ours.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libglib-2.0.so\n";
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sttool_art <output folder>\n");
        return 2;
    }
    const std::string image = std::string(argv[1]) + "/image", resources = std::string(argv[1]) + "/resources";
    std::string mk = "mkdir -p '" + image + "' '" + resources + "'";
    if (std::system(mk.c_str()) != 0) return 1;

    const uint32_t lamps[4] = {0x808080, 0x20C040, 0xF0B000, 0xE03020};
    bool ok = true;
    for (int i = 0; i < 4; ++i) ok = SavePng(*DrawLamp(lamps[i]), image + "/Light_Level" + std::to_string(i) + ".png") && ok;
    ok = SavePng(*Render(kLidWidth, kLidHeight, [](cairo_t* cr) { DrawToilet(cr, 0, 0, 0x909090); }),
                 image + "/nobody.png") && ok;
    ok = SaveLidAnimation(image + "/open1.gif", 0, 95, 0, 0, 0x20C040) && ok;
    ok = SaveLidAnimation(image + "/open2.gif", 95, 95, 0, 92, 0x2060E0) && ok;
    ok = SaveLidAnimation(image + "/close1.gif", 95, 0, 0, 0, 0xF08000) && ok;
    ok = SaveLidAnimation(image + "/close2.gif", 95, 0, 92, 0, 0xE02020) && ok;
    ok = SavePng(*DrawPlot(L"Range:cm", L"Time:sec"), resources + "/plot_en.png") && ok;
    ok = SavePng(*DrawPlot(L"距离:厘米", L"时间:秒"), resources + "/plot_zh.png") && ok;
    ok = SavePng(*DrawFrame(), resources + "/frame.png") && ok;
    ok = SaveIcon(resources, resources + "/icon.ico") && ok;
    return ok ? 0 : 1;
}
