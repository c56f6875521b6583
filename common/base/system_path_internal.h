#pragma once
// Paths as the system wants them: UTF-8, "/" separators ("\\" is accepted on input).
#include <cwchar>
#include <string>

#include "common/base/width_convert_internal.h"

inline std::string SystemPath(const char* path) {
    std::string out = path == nullptr ? std::string() : std::string(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

inline std::string SystemPath(const wchar_t* path) {
    std::string out = ToNarrowText(path, -1);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

template <typename Ch>
inline bool IsPathSeparator(Ch c) {
    return c == '/' || c == '\\';
}

// Characters a path buffer of MAX_PATH holds before its terminator.
constexpr size_t kMaxPathChars = 259;
