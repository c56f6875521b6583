#pragma once
// Narrow texts the narrow twins hand on: converted with the "ANSI code page" (UTF-8 here) and,
// as the wide buffers of the design hold, cut to MAX_PATH - 1 characters.
#include <string>

#include "common/platform/text_convert.h"
#include "common/platform/win_types.h"

inline std::wstring PathToWide(const char* text) {
    std::wstring wide = Utf8ToWide(text, std::char_traits<char>::length(text));
    if (wide.size() > MAX_PATH - 1) wide.resize(MAX_PATH - 1);
    return wide;
}
