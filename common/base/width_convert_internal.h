#pragma once
// Text of the other width, converted through the "system code page" (UTF-8 here).
#include <cwchar>
#include <string>

#include "common/base/text_compare_internal.h"
#include "common/platform/text_convert.h"

inline std::string ToNarrowText(const wchar_t* text, int len) {
    std::string out;
    if (text == nullptr) return out;
    size_t n = len < 0 ? TextLength(text) : static_cast<size_t>(len);
    WideToUtf8(text, n, out);  // an unconvertible text gives an empty one
    return out;
}

inline std::wstring ToWideText(const char* text, int len) {
    if (text == nullptr) return std::wstring();
    size_t n = len < 0 ? TextLength(text) : static_cast<size_t>(len);
    return Utf8ToWide(text, n);
}
