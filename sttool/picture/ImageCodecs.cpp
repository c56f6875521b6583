/*
 * Picks a save function by class id and a decoder by a picture's leading bytes. Saving looks the
 * id up in one constant table, turns the wide path into UTF-8 and calls the function found there.
 * Decoding compares signatures one after another and passes the whole buffer to the first codec
 * that matches, which from then on sets the status itself. Pointers into the table stay valid for
 * the whole run, so callers may keep them.
 */
#include "sttool/picture/ImageCodecs.h"

#include <cstring>
#include <string>

#include "common/platform/text_convert.h"
#include "sttool/picture/BmpCodec.h"
#include "sttool/picture/GifCodec.h"
#include "sttool/picture/JpegCodec.h"
#include "sttool/picture/PngCodec.h"
#include "sttool/picture/TiffCodec.h"

namespace Gdiplus {

namespace {

// Class ids of our own, one family, told apart by the first field.
constexpr CLSID OurCodecId(uint32_t n) { return CLSID{0x5A4F4C00u | n, 0x1A2B, 0x4C3D, {0x9E, 0x0F, 0x53, 0x54, 0x54, 0x4F, 0x4F, 0x4C}}; }

// The number in an id does not follow the row's position: tiff is fourth with 5 and png is last
// with 4.
const ImageEncoder kEncoders[] = {
    {OurCodecId(1), L"image/bmp", SaveBmpFile},
    {OurCodecId(2), L"image/jpeg", SaveJpegFile},
    {OurCodecId(3), L"image/gif", SaveGifFile},
    {OurCodecId(5), L"image/tiff", SaveTiffFile},
    {OurCodecId(4), L"image/png", SavePngFile},
};

// The size is compared first, so a buffer shorter than the signature is not read past its end.
bool StartsWith(const unsigned char* data, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace

const ImageEncoder* GetImageEncoders(int* count) {
    *count = static_cast<int>(sizeof(kEncoders) / sizeof(kEncoders[0]));
    return kEncoders;
}

const ImageEncoder* FindImageEncoder(const CLSID& clsid) {
    for (const ImageEncoder& e : kEncoders)
        if (e.clsid == clsid) return &e;
    return nullptr;
}

Status SaveImage(const Bitmap& bitmap, const CLSID& clsid, const wchar_t* path) {
    const ImageEncoder* encoder = FindImageEncoder(clsid);
    std::string narrow;
    // The tests run left to right: the null path is caught before its length is taken.
    if (encoder == nullptr || path == nullptr || !WideToUtf8(path, std::char_traits<wchar_t>::length(path), narrow))
        return InvalidParameter;
    return encoder->save(bitmap, narrow.c_str());
}

Bitmap* DecodePicture(const unsigned char* data, size_t size, Status* status) {
    *status = InvalidParameter;
    if (data == nullptr || size == 0) return nullptr;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return DecodePng(data, size, status);
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return DecodeJpeg(data, size, status);
    if (StartsWith(data, size, "GIF8", 4)) return DecodeGif(data, size, status);
    if (StartsWith(data, size, "BM", 2)) return DecodeBmp(data, size, status);
    // Classic and big TIFF, either byte order.
    for (const char* magic : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (StartsWith(data, size, magic, 4)) return DecodeTiff(data, size, status);
    *status = UnknownImageFormat;
    return nullptr;
}

}  // namespace Gdiplus
