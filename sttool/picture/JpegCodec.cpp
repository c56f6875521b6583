/*
 * Decodes JPEG bytes into a 24-bit bitmap and writes a bitmap as a JPEG file, both through
 * libjpeg's row by row calls. Each direction installs the same kind of error manager, and a fatal
 * library error jumps back into the running function, which destroys the libjpeg object and
 * reports failure. Saving reads the bitmap out as B, G, R rows before it opens the file, so a
 * failed read leaves an existing file as it was.
 */
#include "sttool/picture/JpegCodec.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <vector>

#include "sttool/picture/PixelRows.h"

namespace Gdiplus {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: jump back to the
// call that set the jump point, which then releases everything.
struct JpegErrorManager {
    // Has to stay the first member: libjpeg holds a pointer to base, and JumpOnError casts that
    // pointer back to the whole struct.
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JumpOnError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1); }
// Replaces libjpeg's default, which prints to stderr.
void Silent(j_common_ptr) {}

}  // namespace

Bitmap* DecodeJpeg(const unsigned char* data, size_t size, Status* status) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    errors.base.output_message = Silent;
    // The pointer is volatile because it changes after setjmp: otherwise its value after the jump
    // would be indeterminate, and the delete could miss the bitmap.
    Bitmap* volatile bitmap = nullptr;
    *status = UnknownImageFormat;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        delete bitmap;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    // Works out the output size without starting the decompression, so an oversized picture is
    // refused before its buffers are made.
    jpeg_calc_output_dimensions(&info);
    if (int64_t{info.output_width} * info.output_height > kMaxPicturePixels) {
        jpeg_destroy_decompress(&info);
        *status = OutOfMemory;
        return nullptr;
    }
    jpeg_start_decompress(&info);
    bitmap = Bitmap::Create(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                            PixelFormat24bppRGB);
    if (bitmap == nullptr) {
        jpeg_destroy_decompress(&info);
        *status = OutOfMemory;
        return nullptr;
    }
    // jpeg_read_scanlines advances output_scanline, so the loop needs no counter of its own.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bitmap->Row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *status = Ok;
    return bitmap;
}

namespace {

bool WriteJpeg(FILE* file, const unsigned char* rows, int stride, int width, int height) {
    jpeg_compress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    errors.base.output_message = Silent;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that is set before; the quality comes after, or
    // the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rows) + static_cast<size_t>(info.next_scanline) * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

Status SaveJpegFile(const Bitmap& bitmap, const char* path) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    std::vector<unsigned char> rows;
    int stride = 0;
    const Status read = bitmap.ReadAllRows(PixelFormat24bppRGB, rows, &stride);
    if (read != Ok) return read;
    FILE* file = std::fopen(path, "wbe");
    if (file == nullptr) return Win32Error;
    const bool written = WriteJpeg(file, rows.data(), stride, width, height);
    // Closing writes out what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? Ok : Win32Error;
}

}  // namespace Gdiplus
