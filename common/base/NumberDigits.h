#pragma once
// Binary digit strings and fixed-width digit strings in any base.
#include <cstdint>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// value = value * 2 + (character - '0') over length characters, most significant first, wrapping
// in the result width; the characters are not checked (the wide byte form uses each low byte).
// A negative length runs up to the terminator.
ZOLT_COMMON_API uint8_t BinStringToByteA(const char* text, int length);
ZOLT_COMMON_API uint8_t BinStringToByteW(const wchar_t* text, int length);
ZOLT_COMMON_API uint64_t BinStringToUINT64A(const char* text, int length);
ZOLT_COMMON_API uint64_t BinStringToUINT64W(const wchar_t* text, int length);

// Writes exactly `digits` characters (upper-case letters from 10 on) and a terminator; digits
// that do not fit are dropped. A negative value counts as its unsigned 32-bit pattern; a base
// outside 2..36 writes an empty text.
ZOLT_COMMON_API void ConvertLongToCharA(int value, char* out, int digits, int base);
ZOLT_COMMON_API void ConvertLongToCharW(int value, wchar_t* out, int digits, int base);
