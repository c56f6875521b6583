/*
 * Declares narrow and wide pairs of text helpers that work on the caller's buffer, returning a
 * pointer into it or a 1/0 answer, or changing it in place.
 */
#pragma once
// Bounded and case-insensitive searches, ASCII classification and case change of plain texts.
#include <cstdint>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_CAPI const char* strnchr(const char* s, uint64_t count, int ch);
ZOLT_COMMON_CAPI const wchar_t* wcsnchr(const wchar_t* s, uint64_t count, int ch);
ZOLT_COMMON_CAPI const char* stristr(const char* s, const char* find);
ZOLT_COMMON_CAPI const wchar_t* wcsistr(const wchar_t* s, const wchar_t* find);
// A negative count or findLen means the text runs to its terminator.
ZOLT_COMMON_CAPI const char* strnistr(const char* s, int count, const char* find, int findLen);
ZOLT_COMMON_CAPI const wchar_t* wcsnistr(const wchar_t* s, int count, const wchar_t* find, int findLen);
// The classifiers give 1 for empty text and 0 for null.
ZOLT_COMMON_CAPI int IsDigitStringA(const char* s);
ZOLT_COMMON_CAPI int IsDigitStringW(const wchar_t* s);
ZOLT_COMMON_CAPI int IsAlphaStringA(const char* s);
ZOLT_COMMON_CAPI int IsAlphaStringW(const wchar_t* s);
ZOLT_COMMON_CAPI void ToLowerStringA(char* s);
ZOLT_COMMON_CAPI void ToLowerStringW(wchar_t* s);
ZOLT_COMMON_CAPI void ToUpperStringA(char* s);
ZOLT_COMMON_CAPI void ToUpperStringW(wchar_t* s);
