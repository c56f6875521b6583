/*
 * Makes new bitmaps out of existing ones: solid fills, format conversions, scaled, cropped, tiled
 * or centred versions, and grey copies. The source is only read, and the result is a separate
 * bitmap that the caller must delete, or null when the input is refused or a step fails. Until it
 * is returned, a result under construction is mostly held by an owning pointer, so an early return
 * frees it. Scaling and cropping go through one drawing helper, while plain copies, fills and
 * greying work directly on the pixel rows. The mode-driven functions check their arguments and
 * then pass much of the work to the simpler ones.
 */
#include "sttool/gdiplus/GdiplusBitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sttool/picture/ColorPalette.h"
#include "sttool/picture/Graphics.h"
#include "sttool/picture/PixelRows.h"

using namespace Gdiplus;

namespace {

using OwnedBitmap = std::unique_ptr<Bitmap>;

// Draws source (x, y, w, h) into the target's (dx, dy, dw, dh); false when no graphics object
// could be made.
bool DrawInto(Bitmap& target, const Bitmap& source, double dx, double dy, double dw, double dh, double sx, double sy,
              double sw, double sh) {
    std::unique_ptr<Graphics> graphics(Graphics::FromImage(&target));
    if (!graphics) return false;
    graphics->DrawImage(source, dx, dy, dw, dh, sx, sy, sw, sh);
    return true;
}

// The weights 77, 150 and 29 add up to 256, so the shift by 8 brings the sum back to 0..255: white
// stays 255 and pure red gives 77 * 255 >> 8 = 76. Alpha is ignored, and callers must carry it
// over themselves.
uint8_t Grey(ARGB c) { return static_cast<uint8_t>((77 * ((c >> 16) & 0xFF) + 150 * ((c >> 8) & 0xFF) + 29 * (c & 0xFF)) >> 8); }

}  // namespace

Bitmap* Gdiplus_CreateBitmap(int width, int height, PixelFormat format) {
    return Bitmap::Create(width, height, format);
}

Bitmap* Gdiplus_CreateColorBmp(int width, int height, ARGB color) {
    Bitmap* bitmap = Bitmap::Create(width, height, PixelFormat32bppARGB);
    if (bitmap == nullptr) return nullptr;
    // A solid fill over a transparent picture leaves exactly the colour.
    for (int y = 0; y < height; ++y) {
        // Treating a row as 32-bit values is valid only because the bitmap was just created as
        // 32bppARGB.
        auto* row = reinterpret_cast<uint32_t*>(bitmap->Row(y));
        std::fill(row, row + width, color);
    }
    return bitmap;
}

Bitmap* Gdiplus_CopyBitmap(Bitmap* bitmap) {
    if (bitmap == nullptr) return nullptr;
    return Gdiplus_ModifyBitmapFormat(bitmap, bitmap->GetPixelFormat());
}

// Takes one of three routes: equal formats are copied byte for byte, a change to 8-bit indexed is
// quantized to a palette, and any other change is drawn 1:1 into the new format.
Bitmap* Gdiplus_ModifyBitmapFormat(Bitmap* bitmap, PixelFormat format) {
    if (bitmap == nullptr) return nullptr;
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    OwnedBitmap copy(Bitmap::Create(width, height, format));
    if (!copy) return nullptr;
    const RECT all{0, 0, width, height};
    const PixelFormat from = bitmap->GetPixelFormat();
    if (from == format) {
        // Drawn 1:1 over an empty picture of its own format: the very pixels.
        copy->Palette() = bitmap->Palette();
        // Rows are copied one at a time through Row(), so padding between rows does not matter.
        // Only the used bytes are copied: 10 pixels at 24 bits make 30 bytes.
        for (int y = 0; y < height; ++y)
            std::memcpy(copy->Row(y), bitmap->Row(y), static_cast<size_t>(width) * (GetPixelFormatSize(format) / 8));
    } else if (format == PixelFormat8bppIndexed) {
        // The size is widened before the multiplication so that a large picture does not overflow
        // int. The buffer has no row padding, hence the stride of width * 4 bytes below.
        std::vector<ARGB> pixels(static_cast<size_t>(width) * height);
        bitmap->ReadPixels(all, PixelFormat32bppARGB, reinterpret_cast<unsigned char*>(pixels.data()),
                           ptrdiff_t{width} * 4);
        IndexedPicture indexed = QuantizeColors(pixels);
        // This overwrites existing entries and does not grow the palette, so the new bitmap must
        // already have room for all the quantizer's colours.
        std::copy(indexed.palette.begin(), indexed.palette.end(), copy->Palette().begin());
        // The indices are one byte per pixel without padding, so row y begins at y * width.
        for (int y = 0; y < height; ++y)
            std::memcpy(copy->Row(y), indexed.indices.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width));
    } else if (!DrawInto(*copy, *bitmap, 0, 0, width, height, 0, 0, width, height)) {
        return nullptr;
    }
    return copy.release();
}

// Fills the exact size without keeping the aspect ratio; the result is 32bppARGB whatever the
// source format.
Bitmap* Gdiplus_StretchBitmap(Bitmap* bitmap, int width, int height) {
    if (bitmap == nullptr || width < 1 || height < 1) return nullptr;
    OwnedBitmap out(Bitmap::Create(width, height, PixelFormat32bppARGB));
    if (!out || !DrawInto(*out, *bitmap, 0, 0, width, height, 0, 0, bitmap->GetWidth(), bitmap->GetHeight()))
        return nullptr;
    return out.release();
}

// Mode 0 stretches to exactly width x height. The others keep the aspect ratio and return a bitmap
// of the scaled size, not the requested one: 1 fits inside, 2 covers, 3 matches the width, 4 the
// height. A 200 x 100 source asked for 100 x 100 gives 100 x 50 in modes 1 and 3, and 200 x 100 in
// modes 2 and 4.
Bitmap* Gdiplus_ResizeBitmap(Bitmap* bitmap, int width, int height, int mode, ARGB background) {
    if (bitmap == nullptr || width < 1 || height < 1 || mode < 0 || mode > 4) return nullptr;
    const int sw = bitmap->GetWidth(), sh = bitmap->GetHeight();
    const double sx = static_cast<double>(width) / sw, sy = static_cast<double>(height) / sh;
    if (mode == 0) {
        OwnedBitmap out(Gdiplus_CreateColorBmp(width, height, background));
        if (!out || !DrawInto(*out, *bitmap, 0, 0, width, height, 0, 0, sw, sh)) return nullptr;
        return out.release();
    }
    const double s = mode == 1 ? std::min(sx, sy) : mode == 2 ? std::max(sx, sy) : mode == 3 ? sx : sy;
    const double scaledW = std::trunc(sw * s), scaledH = std::trunc(sh * s);
    // Checked while still double, because casting an oversized value to int would be undefined.
    // The negated form also refuses NaN. A 1000 x 1 source fitted into 10 x 10 scales to a height
    // of 0 and returns null.
    if (!(scaledW >= 1 && scaledH >= 1 && scaledW * scaledH <= static_cast<double>(kMaxPicturePixels))) return nullptr;
    const int outW = static_cast<int>(scaledW), outH = static_cast<int>(scaledH);
    OwnedBitmap out(Gdiplus_CreateColorBmp(outW, outH, background));
    if (!out) return nullptr;
    const double fromX = std::trunc((sw - outW / s) * 0.5), fromY = std::trunc((sh - outH / s) * 0.5);
    if (!DrawInto(*out, *bitmap, 0, 0, outW, outH, fromX, fromY, sw, sh)) return nullptr;
    return out.release();
}

// Mode 0 crops the centre to fill the size, 1 fits the whole picture, 2 tiles, 3 centres it
// unscaled and 4 stretches. The background colour is used only by modes 1 and 3.
Bitmap* Gdiplus_DisposeBitmapByMode(Bitmap* bitmap, int width, int height, int mode, ARGB background) {
    if (bitmap == nullptr || width < 1 || height < 1) return nullptr;
    const int sw = bitmap->GetWidth(), sh = bitmap->GetHeight();
    switch (mode) {
    case 0: {
        // The number of source pixels per output pixel, the smaller of the two axes so that the
        // crop stays inside the source. For 400 x 200 into 100 x 100 it is min(4, 2) = 2, so a 200
        // x 200 square is taken from x = 100, y = 0 and scaled down.
        const double s = std::min(static_cast<double>(sw) / width, static_cast<double>(sh) / height);
        const int cw = static_cast<int>(std::trunc(width * s)), ch = static_cast<int>(std::trunc(height * s));
        const SIZE out{width, height};
        return Gdiplus_GetBitmapFromBitmap(bitmap, (sw - cw) / 2, (sh - ch) / 2, cw, ch, &out);
    }
    case 1:
        // The result can be smaller than the requested size on one axis, as no margin is added
        // around the fitted picture.
        return Gdiplus_ResizeBitmap(bitmap, width, height, 1, background);
    case 2: {
        OwnedBitmap out(Bitmap::Create(width, height, PixelFormat32bppARGB));
        if (!out) return nullptr;
        std::unique_ptr<Graphics> graphics(Graphics::FromImage(out.get()));
        if (!graphics) return nullptr;
        // Tiles start at the top left and step by the full source size: a source 40 wide over a
        // width of 100 lands at 0, 40 and 80, the last one cut to 20.
        for (int y = 0; y < height; y += sh)
            for (int x = 0; x < width; x += sw) {
                // A tile cut by the edge shows the matching top-left part of the source.
                const int tw = std::min(sw, width - x), th = std::min(sh, height - y);
                graphics->DrawImage(*bitmap, x, y, tw, th, 0, 0, tw, th);
            }
        return out.release();
    }
    case 3: {
        OwnedBitmap out(Gdiplus_CreateColorBmp(width, height, background));
        if (!out) return nullptr;
        // Each axis is handled on its own, cropped when the source is larger and given margins
        // when it is smaller. A 300 x 50 source on 100 x 100 shows its columns 100 to 199, placed
        // at y = 25.
        const int cw = std::min(width, sw), ch = std::min(height, sh);
        const int fromX = width < sw ? (sw - width) / 2 : 0, fromY = height < sh ? (sh - height) / 2 : 0;
        if (!DrawInto(*out, *bitmap, (width - cw) / 2, (height - ch) / 2, cw, ch, fromX, fromY, cw, ch)) return nullptr;
        return out.release();
    }
    case 4:
        return Gdiplus_StretchBitmap(bitmap, width, height);
    default:
        return nullptr;
    }
}

// Without outSize the region keeps its own size; with it the region is scaled to fit exactly,
// without regard to the aspect ratio.
Bitmap* Gdiplus_GetBitmapFromBitmap(Bitmap* bitmap, int x, int y, int width, int height, const SIZE* outSize) {
    if (bitmap == nullptr) return nullptr;
    const int outW = outSize != nullptr ? outSize->cx : width, outH = outSize != nullptr ? outSize->cy : height;
    OwnedBitmap out(Bitmap::Create(outW, outH, PixelFormat32bppARGB));
    if (!out || !DrawInto(*out, *bitmap, 0, 0, outW, outH, x, y, width, height)) return nullptr;
    return out.release();
}

// Right and bottom are exclusive: {10, 10, 30, 40} takes 20 x 30 pixels.
Bitmap* Gdiplus_GetBitmapFromBitmapByRect(Bitmap* bitmap, const RECT* source, const SIZE* outSize) {
    if (bitmap == nullptr || source == nullptr) return nullptr;
    return Gdiplus_GetBitmapFromBitmap(bitmap, source->left, source->top, source->right - source->left,
                                       source->bottom - source->top, outSize);
}

// Keeps the source's format. For an indexed picture the pixel indices stay as they are and only
// the palette turns grey, after the row loop.
Bitmap* Gdiplus_Gray(Bitmap* bitmap) {
    if (bitmap == nullptr) return nullptr;
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const PixelFormat format = bitmap->GetPixelFormat();
    OwnedBitmap grey(Bitmap::Create(width, height, format));
    if (!grey) return nullptr;
    const int bytes = GetPixelFormatSize(format) / 8;
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = bitmap->Row(y);
        unsigned char* to = grey->Row(y);
        if (format == PixelFormat8bppIndexed) {
            std::memcpy(to, from, static_cast<size_t>(width));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = from + x * bytes;
            // Bytes lie in memory as blue, green, red, so p[2] is moved to the red position that
            // Grey expects.
            const uint8_t g = Grey(static_cast<ARGB>(p[2]) << 16 | p[1] << 8 | p[0]);
            unsigned char* q = to + x * bytes;
            q[0] = q[1] = q[2] = g;
            // Only four-byte pixels have an alpha byte; with three bytes q[3] would already belong
            // to the next pixel or lie past the row.
            if (bytes == 4) q[3] = p[3];
        }
    }
    if (format == PixelFormat8bppIndexed)
        for (size_t k = 0; k < bitmap->Palette().size(); ++k) {
            const ARGB c = bitmap->Palette()[k];
            const ARGB g = Grey(c);
            // Entry k must stay at index k because the copied pixels still refer to it. Alpha is
            // kept and the grey is repeated in the three colour bytes, so 76 becomes 0x4C4C4C.
            grey->Palette()[k] = (c & 0xFF000000u) | g << 16 | g << 8 | g;
        }
    return grey.release();
}
