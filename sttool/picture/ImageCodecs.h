#pragma once
// The installed encoders (our own class ids) and the decoders, chosen by the
// content's first bytes.
#include <cstddef>

#include "sttool/picture/Bitmap.h"

namespace Gdiplus {

struct ImageEncoder {
    CLSID clsid;
    const wchar_t* mimeType;
    // Writes the whole file at a UTF-8 path.
    Status (*save)(const Bitmap& bitmap, const char* path);
};

// The encoder list in a fixed order: bmp, jpeg, gif, tiff, png.
const ImageEncoder* GetImageEncoders(int* count);
const ImageEncoder* FindImageEncoder(const CLSID& clsid);

// Saves with the encoder of that class id; InvalidParameter when there is none.
Status SaveImage(const Bitmap& bitmap, const CLSID& encoder, const wchar_t* path);

// Null with the reason in *status (UnknownImageFormat for content no decoder knows).
Bitmap* DecodePicture(const unsigned char* data, size_t size, Status* status);

}  // namespace Gdiplus
