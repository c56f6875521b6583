/*
 * Looks up a picture type's MIME type and written extension by number, and a type number by file
 * extension, using two constant tables.
 */
#include "sttool/gdiplus/PictureTypeTable.h"

#include <cwctype>

namespace Gdiplus {

namespace {

// Indexed by type number, so row k must describe type k.
const PictureTypeInfo kTypes[] = {
    {0, L"image/bmp", L"bmp"}, {1, L"image/jpeg", L"jpg"}, {2, L"image/gif", L"gif"},
    {3, L"image/tiff", L"tif"}, {4, L"image/png", L"png"},
};

struct ExtensionRow {
    const wchar_t* extension;
    int type;
};
const ExtensionRow kExtensions[] = {{L"bmp", 0}, {L"jpeg", 1}, {L"jpg", 1}, {L"gif", 2}, {L"tiff", 3}};

}  // namespace

bool SameTextIgnoringCase(const wchar_t* a, const wchar_t* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
    // At least one text has ended, so "tif" against "tiff" fails here.
    return *a == *b;
}

const PictureTypeInfo& PictureTypeOf(int type) { return type >= 1 && type <= 4 ? kTypes[type] : kTypes[0]; }

int PictureTypeOfExtension(const wchar_t* ext) {
    for (const ExtensionRow& row : kExtensions)
        if (SameTextIgnoringCase(row.extension, ext)) return row.type;
    return kPictureTypeOther;
}

}  // namespace Gdiplus
