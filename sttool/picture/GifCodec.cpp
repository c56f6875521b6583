/*
 * Turns a GIF held in memory into a 32-bit bitmap, and writes one or several bitmaps out as a GIF.
 * Saving runs in two stages: the pixels become one IndexedPicture, in which the indices of several
 * frames lie one after another, and WriteGif then sends that picture through giflib into an open
 * FILE. Bad arguments and short memory while the picture is built are reported before the output
 * file is opened, so they leave a file already at that path untouched.
 */
#include "sttool/picture/GifCodec.h"

#include <gif_lib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/imaging/CGifDecoder.h"
#include "sttool/picture/ColorPalette.h"

namespace Gdiplus {

Bitmap* DecodeGif(const unsigned char* data, size_t size, Status* status) {
    *status = UnknownImageFormat;
    // The decoder takes its length as an int, so a larger size is turned away before the cast.
    // This return and the one for a failed load report the UnknownImageFormat set above.
    if (size > INT_MAX) return nullptr;
    CGifDecoder decoder;
    if (!decoder.LoadFromGifData(data, static_cast<int>(size))) return nullptr;
    decoder.DecNextFrame(false);
    Bitmap* bitmap = Bitmap::Create(decoder.GetGifWidth(), decoder.GetGifHeight(), PixelFormat32bppARGB);
    if (bitmap == nullptr) {
        *status = OutOfMemory;
        return nullptr;
    }
    const size_t row = static_cast<size_t>(decoder.GetGifWidth()) * 4;
    // Copied row by row, because the bitmap is addressed through Row while the frame buffer is
    // read as packed rows of four bytes a pixel.
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        std::memcpy(bitmap->Row(y), decoder.GetGifFrameBuffer() + y * row, row);
    *status = Ok;
    return bitmap;
}

namespace {

int WriteToFile(GifFileType* gif, const GifByteType* data, int size) {
    // A count shorter than size is how giflib learns that the write failed.
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(gif->UserData)));
}

bool WriteGif(FILE* file, int width, int height, const IndexedPicture& picture, int frames = 1, int delayMs = 0) {
    int error = 0;
    GifFileType* gif = EGifOpen(file, WriteToFile, &error);
    if (gif == nullptr) return false;
    // A colour map holds a power of two, at least 2, entries.
    int entries = 2, bits = 1;
    while (entries < static_cast<int>(picture.palette.size())) entries *= 2, ++bits;
    // Five colours, for example, give 8 entries and 3 bits; the entries past the palette stay
    // black.
    std::vector<GifColorType> colours(static_cast<size_t>(entries), GifColorType{0, 0, 0});
    for (size_t k = 0; k < picture.palette.size(); ++k)
        colours[k] = {static_cast<GifByteType>(picture.palette[k] >> 16), static_cast<GifByteType>(picture.palette[k] >> 8),
                      static_cast<GifByteType>(picture.palette[k])};
    ColorMapObject* map = GifMakeMapObject(entries, colours.data());
    bool ok = map != nullptr;
    // Graphic control blocks belong to GIF89a. The version has to be chosen before the screen
    // descriptor, because that call writes the file header.
    if (ok && (picture.transparentIndex >= 0 || frames > 1)) EGifSetGifVersion(gif, true);
    ok = ok && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK;
    // Rounded to the nearest hundredth of a second: 45 ms becomes 5. The caller's limit of 655350
    // ms gives 65535, the most the two delay bytes can hold.
    const int delay = (delayMs + 5) / 10;
    for (int f = 0; ok && f < frames; ++f) {
        if (picture.transparentIndex >= 0 || frames > 1) {
            const bool transparent = picture.transparentIndex >= 0;
            // Flags (bit 0: a transparent index follows), the delay with its low byte first, then
            // the index. 3000 ms is 300 hundredths, stored as 0x2C, 0x01.
            const unsigned char control[4] = {static_cast<unsigned char>(transparent ? 1 : 0),
                                              static_cast<unsigned char>(frames > 1 ? delay & 0xFF : 0),
                                              static_cast<unsigned char>(frames > 1 ? delay >> 8 : 0),
                                              static_cast<unsigned char>(transparent ? picture.transparentIndex : 0)};
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        const GifPixelType* first = picture.indices.data() + static_cast<size_t>(f) * width * height;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(first) + static_cast<size_t>(y) * width, width) == GIF_OK;
    }
    // giflib made its own copy for the screen descriptor, so this map is still ours to free.
    GifFreeMapObject(map);
    // The close stands first in the expression so that it runs, and releases gif, even when an
    // earlier step failed.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

Status SaveGifFile(const Bitmap& bitmap, const char* path) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    // GIF stores widths and heights in 16 bits.
    if (width > 0xFFFF || height > 0xFFFF) return InvalidParameter;
    IndexedPicture picture;
    try {
        if (bitmap.GetPixelFormat() == PixelFormat8bppIndexed) {
            // Its own palette and indices, as they are.
            picture.palette = bitmap.Palette();
            picture.indices.resize(static_cast<size_t>(width) * height);
            bitmap.ReadPixels(RECT{0, 0, width, height}, PixelFormat8bppIndexed, picture.indices.data(), width);
        } else {
            std::vector<ARGB> pixels(static_cast<size_t>(width) * height);
            bitmap.ReadPixels(RECT{0, 0, width, height}, PixelFormat32bppARGB,
                              reinterpret_cast<unsigned char*>(pixels.data()), ptrdiff_t{width} * 4);
            picture = QuantizeColors(pixels);
        }
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    FILE* file = std::fopen(path, "wbe");
    if (file == nullptr) return Win32Error;
    const bool written = WriteGif(file, width, height, picture);
    // EGifCloseFile closed nothing of ours: the file is still open.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? Ok : Win32Error;
}

Status SaveGifAnimation(const Bitmap* const* frames, int count, int delayMs, const char* path) {
    if (frames == nullptr || count <= 0 || frames[0] == nullptr || delayMs < 0 || delayMs > 655350)
        return InvalidParameter;
    const int width = frames[0]->GetWidth(), height = frames[0]->GetHeight();
    if (width > 0xFFFF || height > 0xFFFF) return InvalidParameter;
    IndexedPicture picture;
    try {
        // One palette for every frame, so that colours do not shift from frame to frame.
        const size_t area = static_cast<size_t>(width) * height;
        std::vector<ARGB> pixels(area * static_cast<size_t>(count));
        for (int f = 0; f < count; ++f) {
            // Checked before the copy: each frame has a slot of exactly area pixels, and a larger
            // one would run into the next slot or past the end.
            if (frames[f] == nullptr || frames[f]->GetWidth() != width || frames[f]->GetHeight() != height)
                return InvalidParameter;
            frames[f]->ReadPixels(RECT{0, 0, width, height}, PixelFormat32bppARGB,
                                  reinterpret_cast<unsigned char*>(pixels.data() + area * f), ptrdiff_t{width} * 4);
        }
        picture = QuantizeColors(pixels);
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    FILE* file = std::fopen(path, "wbe");
    if (file == nullptr) return Win32Error;
    const bool written = WriteGif(file, width, height, picture, count, delayMs);
    const bool closed = std::fclose(file) == 0;
    return written && closed ? Ok : Win32Error;
}

}  // namespace Gdiplus
