#pragma once
// Knuth-Morris-Pratt search: a table built once per pattern, reused for many searches.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// table needs one int per pattern character; entry 0 is -1. The NoCase builders fold ASCII
// letters only. The result is not needed by callers.
ZOLT_COMMON_API int CreateKMPPatternA(int* table, const char* pattern, int patternLength);
ZOLT_COMMON_API int CreateKMPPatternW(int* table, const wchar_t* pattern, int patternLength);
ZOLT_COMMON_API int CreateKMPPatternNoCaseA(int* table, const char* pattern, int patternLength);
ZOLT_COMMON_API int CreateKMPPatternNoCaseW(int* table, const wchar_t* pattern, int patternLength);

// First occurrence of the pattern in text[0..textLength), or null; an empty pattern is found at
// the start. A negative length runs up to the terminator.
ZOLT_COMMON_API const char* BufFindPatternA(const char* text, int textLength, const char* pattern,
                                            int patternLength, const int* table);
ZOLT_COMMON_API const wchar_t* BufFindPatternW(const wchar_t* text, int textLength, const wchar_t* pattern,
                                               int patternLength, const int* table);
ZOLT_COMMON_API const char* BufFindPatternNoCaseA(const char* text, int textLength, const char* pattern,
                                                  int patternLength, const int* table);
ZOLT_COMMON_API const wchar_t* BufFindPatternNoCaseW(const wchar_t* text, int textLength, const wchar_t* pattern,
                                                     int patternLength, const int* table);
