#pragma once
// The caller's drawing objects the image helpers take: a solid brush, a font and a string
// format with GDI+'s alignment and flag numbers.
#include <string>

#include "sttool/picture/GdiplusTypes.h"

namespace Gdiplus {

class Brush {
public:
    explicit Brush(ARGB color) : mColor(color) {}
    ARGB GetColor() const { return mColor; }

private:
    ARGB mColor;
};

enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3 };

// Size in pixels (the world unit of our graphics objects).
class Font {
public:
    Font(const wchar_t* family, float emSize, int style = FontStyleRegular)
        : mFamily(family != nullptr ? family : L""), mSize(emSize), mStyle(style) {}
    const std::wstring& GetFamily() const { return mFamily; }
    float GetSize() const { return mSize; }
    int GetStyle() const { return mStyle; }

private:
    std::wstring mFamily;
    float mSize;
    int mStyle;
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

class StringFormat {
public:
    explicit StringFormat(int flags = 0) : mFlags(flags) {}
    int GetFormatFlags() const { return mFlags; }
    void SetFormatFlags(int flags) { mFlags = flags; }
    StringAlignment GetAlignment() const { return mAlignment; }
    void SetAlignment(StringAlignment a) { mAlignment = a; }
    StringAlignment GetLineAlignment() const { return mLineAlignment; }
    void SetLineAlignment(StringAlignment a) { mLineAlignment = a; }

private:
    int mFlags;
    StringAlignment mAlignment = StringAlignmentNear;
    StringAlignment mLineAlignment = StringAlignmentNear;
};

}  // namespace Gdiplus
