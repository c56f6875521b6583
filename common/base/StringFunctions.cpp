/*
 * Searches, classifies and recases char and wchar_t text through shared templates, so both widths
 * follow the same rules. The exported functions are mostly thin wrappers that pick the character
 * type, the ranges or the mapping; the two single-character searches have loops of their own. Null
 * text gives null or 0, or is left alone. A hit points into the caller's own text.
 */
#include "common/base/StringFunctions.h"

#include "common/base/text_compare_internal.h"

namespace {
template <typename Ch>
const Ch* FindIgnoreCase(const Ch* s, const Ch* find) {
    // Empty text gives null even when find is empty too; non-empty text with an empty find gives
    // s.
    if (s == nullptr || find == nullptr || *s == 0) return nullptr;
    size_t findLen = TextLength(find);
    if (findLen == 0) return s;
    return FindRange(s, TextLength(s), find, findLen, true);
}

template <typename Ch>
const Ch* FindIgnoreCaseBounded(const Ch* s, int count, const Ch* find, int findLen) {
    if (s == nullptr || find == nullptr) return nullptr;
    size_t n = count < 0 ? TextLength(s) : TextLengthBounded(s, static_cast<size_t>(count));
    size_t m = findLen < 0 ? TextLength(find) : TextLengthBounded(find, static_cast<size_t>(findLen));
    // An empty find matches at s for a positive count, even if s starts with its terminator. Count
    // 0 gives null, and a negative count needs non-empty text.
    if (m == 0) return (count > 0 || (count < 0 && n > 0)) ? s : nullptr;
    return FindRange(s, n, find, m, true);
}

template <typename Ch>
int AllCharsIn(const Ch* s, Ch lo1, Ch hi1, Ch lo2, Ch hi2) {
    // Null fails but empty text passes, because the loop meets no character outside the ranges.
    if (s == nullptr) return 0;
    for (; *s != 0; ++s)
        if (!((*s >= lo1 && *s <= hi1) || (*s >= lo2 && *s <= hi2))) return 0;
    return 1;
}

template <typename Ch, typename F>
void MapChars(Ch* s, F f) {
    if (s == nullptr) return;
    for (; *s != 0; ++s) *s = f(*s);
}
}  // namespace

const char* strnchr(const char* s, uint64_t count, int ch) {
    if (s == nullptr) return nullptr;
    // Compared as char, as strchr does, so a byte given by its unsigned value is found.
    const char wanted = static_cast<char>(ch);
    // Only count ends the loop, not a terminator, so ch 0 can find the first zero within count.
    for (uint64_t i = 0; i < count; ++i)
        if (s[i] == wanted) return s + i;
    return nullptr;
}

const wchar_t* wcsnchr(const wchar_t* s, uint64_t count, int ch) {
    if (s == nullptr) return nullptr;
    for (uint64_t i = 0; i < count; ++i)
        if (static_cast<uint32_t>(s[i]) == static_cast<uint32_t>(ch)) return s + i;
    return nullptr;
}

const char* stristr(const char* s, const char* find) { return FindIgnoreCase(s, find); }
const wchar_t* wcsistr(const wchar_t* s, const wchar_t* find) { return FindIgnoreCase(s, find); }

const char* strnistr(const char* s, int count, const char* find, int findLen) {
    return FindIgnoreCaseBounded(s, count, find, findLen);
}

const wchar_t* wcsnistr(const wchar_t* s, int count, const wchar_t* find, int findLen) {
    return FindIgnoreCaseBounded(s, count, find, findLen);
}

// Digits need a single range, so it fills both pairs.
int IsDigitStringA(const char* s) { return AllCharsIn<char>(s, '0', '9', '0', '9'); }
int IsDigitStringW(const wchar_t* s) { return AllCharsIn<wchar_t>(s, L'0', L'9', L'0', L'9'); }
int IsAlphaStringA(const char* s) { return AllCharsIn<char>(s, 'A', 'Z', 'a', 'z'); }
int IsAlphaStringW(const wchar_t* s) { return AllCharsIn<wchar_t>(s, L'A', L'Z', L'a', L'z'); }
void ToLowerStringA(char* s) { MapChars(s, AsciiLower<char>); }
void ToLowerStringW(wchar_t* s) { MapChars(s, AsciiLower<wchar_t>); }
void ToUpperStringA(char* s) { MapChars(s, AsciiUpper<char>); }
void ToUpperStringW(wchar_t* s) { MapChars(s, AsciiUpper<wchar_t>); }
