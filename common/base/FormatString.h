#pragma once
// printf-style formatting into new heap texts, released with FreeFormatStringA/W.
// Wide formats follow glibc: %s reads narrow text and %ls wide text.
#include <cstdarg>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_CAPI char* FormatStringValistA(int* outLength, const char* format, va_list args);
ZOLT_COMMON_CAPI wchar_t* FormatStringValistW(int* outLength, const wchar_t* format, va_list args);
ZOLT_COMMON_CAPI char* FormatStringA(int* outLength, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
ZOLT_COMMON_CAPI wchar_t* FormatStringW(int* outLength, const wchar_t* format, ...);
ZOLT_COMMON_CAPI void FreeFormatStringA(char* text);
ZOLT_COMMON_CAPI void FreeFormatStringW(wchar_t* text);
