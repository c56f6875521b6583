#pragma once
// ASCII-only case folding shared by the string classes and the C-string searches.
#include <cstddef>

template <typename Ch>
inline Ch AsciiLower(Ch c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c - 'A' + 'a') : c;
}

template <typename Ch>
inline Ch AsciiUpper(Ch c) {
    return (c >= 'a' && c <= 'z') ? static_cast<Ch>(c - 'a' + 'A') : c;
}

template <typename Ch>
inline bool CharsMatch(Ch a, Ch b, bool ignoreCase) {
    return a == b || (ignoreCase && AsciiLower(a) == AsciiLower(b));
}

template <typename Ch>
inline size_t TextLength(const Ch* s) {
    size_t n = 0;
    if (s != nullptr)
        while (s[n] != 0) ++n;
    return n;
}

// Length of s, but never more than limit (s need not be terminated within limit).
template <typename Ch>
inline size_t TextLengthBounded(const Ch* s, size_t limit) {
    size_t n = 0;
    if (s != nullptr)
        while (n < limit && s[n] != 0) ++n;
    return n;
}

template <typename Ch>
inline bool RangesMatch(const Ch* a, const Ch* b, size_t n, bool ignoreCase) {
    for (size_t i = 0; i < n; ++i)
        if (!CharsMatch(a[i], b[i], ignoreCase)) return false;
    return true;
}

// First position of find[0..findLen) in s[0..count), or null.
template <typename Ch>
inline const Ch* FindRange(const Ch* s, size_t count, const Ch* find, size_t findLen, bool ignoreCase) {
    if (findLen > count) return nullptr;
    for (size_t i = 0; i + findLen <= count; ++i)
        if (RangesMatch(s + i, find, findLen, ignoreCase)) return s + i;
    return nullptr;
}
