/*
 * Decodes PNG bytes into a 32-bit bitmap and writes a bitmap as a PNG file. Reading takes two
 * library calls, header first and pixels second, so that the size can be refused and the bitmap
 * made between them. Saving chooses rows with or without alpha by whether the bitmap's format is
 * opaque, and reads them before it opens the file, so a failed read leaves an existing file as it
 * was.
 */
#include "sttool/picture/PngCodec.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "sttool/picture/PixelRows.h"

namespace Gdiplus {

Bitmap* DecodePng(const unsigned char* data, size_t size, Status* status) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng rejects an image whose version is not set.
    image.version = PNG_IMAGE_VERSION;
    *status = UnknownImageFormat;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return nullptr;
    }
    // The size is known from the header: refuse it before anything is allocated.
    if (int64_t{image.width} * image.height > kMaxPicturePixels || image.width > 0x7FFFFFFF) {
        png_image_free(&image);
        *status = OutOfMemory;
        return nullptr;
    }
    // The first call stored the file's own format here; the second converts to whatever the field
    // holds by then.
    image.format = PNG_FORMAT_BGRA;
    // 32-bit rows have no padding: the read fills every byte, or the bitmap is dropped.
    std::unique_ptr<Bitmap> bitmap(Bitmap::CreateUncleared(
        static_cast<int>(image.width), static_cast<int>(image.height), PixelFormat32bppARGB));
    if (!bitmap) {
        png_image_free(&image);
        *status = OutOfMemory;
        return nullptr;
    }
    // libpng counts the stride in components, which are one byte each in this format, so a stride
    // in bytes fits.
    if (!png_image_finish_read(&image, nullptr, bitmap->Row(0), bitmap->GetStride(), nullptr)) {
        png_image_free(&image);  // finish_read frees on failure already; a second call is harmless
        return nullptr;
    }
    *status = Ok;
    return bitmap.release();
}

Status SavePngFile(const Bitmap& bitmap, const char* path) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    const bool opaque = bitmap.IsOpaqueFormat();
    const PixelFormat rowFormat = opaque ? PixelFormat24bppRGB : PixelFormat32bppARGB;
    std::vector<unsigned char> rows;
    int stride = 0;
    const Status read = bitmap.ReadAllRows(rowFormat, rows, &stride);
    if (read != Ok) return read;
    FILE* file = std::fopen(path, "wbe");
    if (file == nullptr) return Win32Error;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = opaque ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    const bool written = png_image_write_to_stdio(&image, file, 0, rows.data(), stride, nullptr) != 0;
    png_image_free(&image);
    // The file is closed even after a failed write, and a failed flush counts as a failed save.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? Ok : Win32Error;
}

}  // namespace Gdiplus
