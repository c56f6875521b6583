/*
 * Hands out start-up blocks, finds the encoder for a picture type, file name or MIME type, and
 * converts picture files. Lookups run from extension to picture type, from type to MIME type, and
 * from there to an encoder's CLSID. Conversion joins that chain to the file loader and SaveImage.
 */
#include "sttool/gdiplus/GdiplusStartup.h"

#include <atomic>
#include <new>
#include <string>

#include "common/base/FileNameMaker.h"
#include "common/base/PathName.h"
#include "common/platform/text_convert.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/gdiplus/PictureTypeTable.h"
#include "sttool/gdiplus/WideText.h"
#include "sttool/picture/ImageCodecs.h"

using namespace Gdiplus;

namespace {

// Starts at 1 because Gdiplus_DeInit writes 0 into a block it ends. Being atomic, it gives
// simultaneous start-ups different tokens.
std::atomic<uintptr_t> gNextToken{1};

}  // namespace

GdiplusStartupBlock* Gdiplus_Init() {
    // The nothrow form turns a failed allocation into the null tested next instead of an
    // exception.
    auto* block = new (std::nothrow) GdiplusStartupBlock();
    if (block == nullptr) return nullptr;
    // Nothing to start: the picture layer needs no global state. The token marks the start-up.
    block->token = gNextToken.fetch_add(1);
    return block;
}

void Gdiplus_DeInit(GdiplusStartupBlock* block) {
    if (block == nullptr) return;
    block->token = 0;
    delete block;
}

int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, CLSID* out) {
    if (mimeType == nullptr || out == nullptr) return 0;
    int count = 0;
    const ImageEncoder* encoders = GetImageEncoders(&count);
    for (int k = 0; k < count; ++k) {
        // MIME types are compared without regard to case and the first match wins. With no match,
        // out keeps its old value.
        if (SameTextIgnoringCase(encoders[k].mimeType, mimeType)) {
            *out = encoders[k].clsid;
            return 1;
        }
    }
    return 0;
}

int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, CLSID* out) {
    if (mimeType == nullptr) return 0;
    const std::wstring wide = Utf8ToWide(mimeType, std::char_traits<char>::length(mimeType));
    return Gdiplus_GetEncoderClsidByFormatTypeW(wide.c_str(), out);
}

int Gdiplus_GetEncoderClsidByPictureType(int type, CLSID* out) {
    // A table entry with a null mimeType is refused by the called function and gives 0.
    return Gdiplus_GetEncoderClsidByFormatTypeW(PictureTypeOf(type).mimeType, out);
}

int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* path) {
    if (path == nullptr) return kPictureTypeOther;
    wchar_t ext[MAX_PATH] = {};
    GetFileExtNameW(path, ext, MAX_PATH);
    return PictureTypeOfExtension(ext);
}

int Gdiplus_GetPictureTypeByFileNameA(const char* path) {
    if (path == nullptr) return kPictureTypeOther;
    // Zeroed first, so the length taken below finds a terminator even if nothing is written.
    char ext[MAX_PATH] = {};
    GetFileExtNameA(path, ext, MAX_PATH);
    const std::wstring wide = Utf8ToWide(ext, std::char_traits<char>::length(ext));
    return PictureTypeOfExtension(wide.c_str());
}

int Gdiplus_ConvertImageFormatW(const wchar_t* sourcePath, wchar_t* outPath, int type) {
    if (sourcePath == nullptr || outPath == nullptr) return 0;
    // outPath is an output: the generated name overwrites it before the source is opened, so it is
    // changed even when the result is 0. No length is passed, so the caller must provide enough
    // room; the narrow form uses MAX_PATH characters.
    GetFileNameByDateW(outPath, PictureTypeOf(type).writtenExtension, L"Temp_", L"", 0, 0, 0);
    Bitmap* bitmap = Gdiplus_LoadBitmapFromFileW(sourcePath);
    if (bitmap == nullptr) return 0;
    CLSID clsid{};
    int saved = 0;
    if (Gdiplus_GetEncoderClsidByPictureType(type, &clsid)) saved = SaveImage(*bitmap, clsid, outPath) == Ok ? 1 : 0;
    // Runs after a failed save or a missing encoder too, since this function owns the loaded
    // bitmap.
    Gdiplus_DeleteBitmap(bitmap);
    return saved;
}

int Gdiplus_ConvertImageFormatA(const char* sourcePath, const char* outPath, int type) {
    if (sourcePath == nullptr || outPath == nullptr) return 0;
    wchar_t generated[MAX_PATH] = {};
    const std::wstring source = PathToWide(sourcePath);
    return Gdiplus_ConvertImageFormatW(source.c_str(), generated, type);
}
