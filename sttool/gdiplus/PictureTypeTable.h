#pragma once
// The picture types: extensions recognised, the encoder's MIME type and the extension written.
namespace Gdiplus {

constexpr int kPictureTypeOther = 4;

struct PictureTypeInfo {
    int type;
    const wchar_t* mimeType;
    const wchar_t* writtenExtension;
};

// Types outside 1 ... 4 are bmp.
const PictureTypeInfo& PictureTypeOf(int type);
// Compared without regard to case; unknown extensions (also "png" and "tif") are type 4.
int PictureTypeOfExtension(const wchar_t* ext);
// Whole texts equal, case ignored (encoder MIME types, extensions).
bool SameTextIgnoringCase(const wchar_t* a, const wchar_t* b);

}  // namespace Gdiplus
