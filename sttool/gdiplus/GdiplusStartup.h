#pragma once
// Image helpers: start-up, encoder lookup and picture types.
#include <cstdint>

#include "sttool/gdiplus/sttool_export.h"
#include "sttool/picture/GdiplusTypes.h"

namespace Gdiplus {

struct GdiplusStartupInput {
    uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// What Gdiplus_Init hands out.
struct GdiplusStartupBlock {
    uintptr_t token = 0;
    GdiplusStartupInput input;
    GdiplusStartupOutput output;
};

}  // namespace Gdiplus

// A new start-up block (null only when it cannot be allocated).
ZOLT_STTOOL_API Gdiplus::GdiplusStartupBlock* Gdiplus_Init();
ZOLT_STTOOL_API void Gdiplus_DeInit(Gdiplus::GdiplusStartupBlock* block);
// 1 and the class id of the first encoder whose MIME type equals the text (case ignored), else 0.
ZOLT_STTOOL_API int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, CLSID* out);
ZOLT_STTOOL_API int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, CLSID* out);
// Types: 0 bmp, 1 jpeg, 2 gif, 3 tiff, 4 png; others choose bmp.
ZOLT_STTOOL_API int Gdiplus_GetEncoderClsidByPictureType(int type, CLSID* out);
ZOLT_STTOOL_API int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* path);
ZOLT_STTOOL_API int Gdiplus_GetPictureTypeByFileNameA(const char* path);
// Loads the source and saves it as "Temp_hh_mm_ss.<ext>" of the type (in the current folder),
// the name written into out (room for 260 characters). 1 when an encoder was found and the save
// succeeded; 0 for a null path, a source that does not load, or no encoder (TIFF).
ZOLT_STTOOL_API int Gdiplus_ConvertImageFormatW(const wchar_t* sourcePath, wchar_t* outPath, int type);
// The narrow twin: the generated name stays in its own wide buffer; the caller's text is not written.
ZOLT_STTOOL_API int Gdiplus_ConvertImageFormatA(const char* sourcePath, const char* outPath, int type);
