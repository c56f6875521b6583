/*
 * Brings encoded pictures from files, memory and resources to DecodePicture, and sends bitmaps
 * back out through SaveImage. The narrow functions convert their text with PathToWide and call the
 * wide ones, and resources pass through the in-memory loader. Loaders report failure only as null,
 * since the decoder's status is dropped.
 */
#include "sttool/gdiplus/GdiplusLoad.h"

#include <string>

#include "common/base/FileData.h"
#include "common/base/FileInfo.h"
#include "sttool/gdiplus/GdiplusStartup.h"
#include "sttool/gdiplus/WideText.h"
#include "sttool/picture/ImageCodecs.h"
#include "sttool/picture/ResourceTable.h"

using namespace Gdiplus;

Bitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path) {
    if (path == nullptr || !IsFileExistW(path)) return nullptr;
    uint8_t* data = nullptr;
    const int64_t size = ReadFileDataW(path, &data);
    Bitmap* bitmap = nullptr;
    if (data != nullptr && size > 0) {
        Status status = Ok;
        bitmap = DecodePicture(data, static_cast<size_t>(size), &status);
    }
    // Reached whether or not decoding worked, so the file buffer is freed on both paths; the
    // bitmap must not depend on it afterwards.
    ReleaseFileData(data);
    return bitmap;
}

Bitmap* Gdiplus_LoadBitmapFromFileA(const char* path) {
    if (path == nullptr) return nullptr;
    return Gdiplus_LoadBitmapFromFileW(PathToWide(path).c_str());
}

Bitmap* Gdiplus_LoadBitmapFromData(const unsigned char* bytes, unsigned size) {
    if (bytes == nullptr || size == 0) return nullptr;
    Status status = Ok;
    return DecodePicture(bytes, size, &status);
}

Bitmap* Gdiplus_LoadBitmapFromResourceA(HMODULE module, const char* type, int id) {
    if (type == nullptr || id <= 0) return nullptr;
    return Gdiplus_LoadBitmapFromResourceW(module, PathToWide(type).c_str(), id);
}

Bitmap* Gdiplus_LoadBitmapFromResourceW(HMODULE module, const wchar_t* type, int id) {
    if (type == nullptr || id == 0) return nullptr;
    // Masking happens after the zero test, so -1 looks up id 65535 here, while the narrow form has
    // already refused it.
    const tagRESOURCEENTRY* entry = FindResourceEntry(module, type, id & 0xFFFF);
    if (entry == nullptr) return nullptr;
    return Gdiplus_LoadBitmapFromData(entry->data, entry->size);
}

Bitmap* Gdiplus_LoadBitmapFromImageBits(unsigned char* pixels, int width, int height, int stride,
                                        PixelFormat format) {
    if (pixels == nullptr || width == 0 || height == 0 || stride == 0) return nullptr;
    return Bitmap::Wrap(pixels, width, height, stride, format);
}

int Gdiplus_SaveBitmapToFileW(Bitmap* bitmap, const wchar_t* path) {
    if (bitmap == nullptr || path == nullptr) return 0;
    CLSID clsid{};
    // The extension gives the picture type and that gives the encoder. Without a matching encoder
    // the result is 0 and the bitmap's status is left alone.
    if (!Gdiplus_GetEncoderClsidByPictureType(Gdiplus_GetPictureTypeByFileNameW(path), &clsid)) return 0;
    return bitmap->SetStatus(SaveImage(*bitmap, clsid, path)) == Ok ? 1 : 0;
}

int Gdiplus_SaveBitmapToFileA(Bitmap* bitmap, const char* path) {
    if (path == nullptr) return 0;
    return Gdiplus_SaveBitmapToFileW(bitmap, PathToWide(path).c_str());
}
