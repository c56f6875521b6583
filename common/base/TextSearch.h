#pragma once
// Plain memory search, the longest common run of two texts, line counting and whole-word search.
// The wide forms compare whole characters.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// First occurrence by exact comparison, or null; negative lengths run up to the terminator; an
// empty pattern is found at the start.
ZOLT_COMMON_API const char* MemFindBufA(const char* text, int textLength, const char* pattern, int patternLength);
ZOLT_COMMON_API const wchar_t* MemFindBufW(const wchar_t* text, int textLength, const wchar_t* pattern,
                                           int patternLength);
// First of count characters equal to the character (narrowed to the text's width), or null.
ZOLT_COMMON_API const char* MemFindChrA(const char* text, int character, int count);
ZOLT_COMMON_API const wchar_t* MemFindChrW(const wchar_t* text, int character, int count);

// ignoreCase 0: length of the longest common substring. Otherwise the best count, over all
// alignments, of positions that are equal or the same ASCII letter in the other case.
ZOLT_COMMON_API int StrMaxSameLengthA(const char* a, const char* b, int ignoreCase);
ZOLT_COMMON_API int StrMaxSameLengthW(const wchar_t* a, const wchar_t* b, int ignoreCase);

// 1 + the number of '\n' among the length characters (negative: up to the terminator).
ZOLT_COMMON_API int GetStringLinesA(const char* text, int length);
ZOLT_COMMON_API int GetStringLinesW(const wchar_t* text, int length);

// 1 when the first occurrence of the word has a separator (or the text start) before it and a
// separator, the terminator or the end of textLength after it. Negative lengths run up to the
// terminator.
ZOLT_COMMON_API int FindStringFromStringWithSepratorA(const char* text, int textLength, const char* word,
                                                      int wordLength, const char* separators, int separatorCount,
                                                      int ignoreCase);
ZOLT_COMMON_API int FindStringFromStringWithSepratorW(const wchar_t* text, int textLength, const wchar_t* word,
                                                      int wordLength, const wchar_t* separators,
                                                      int separatorCount, int ignoreCase);
