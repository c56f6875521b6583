#pragma once
// Hex digits and hex strings of several widths. Hex text written here is lower case.
#include <cstdint>
#include <cwchar>

#include "common/platform/zolt_common_export.h"

class CBaseStringA;
class CBaseStringW;
class CBaseBuffer;

// The narrow form looks at the byte; the wide form at the whole character.
ZOLT_COMMON_API int IsHexCharA(char c);
ZOLT_COMMON_API int IsHexCharW(wchar_t c);
// 1 when each of the length characters is a hex digit (a prefix is skipped only when length > 2);
// a negative length runs up to the terminator.
ZOLT_COMMON_API int IsHexStringA(const char* text, int length);
ZOLT_COMMON_API int IsHexStringW(const wchar_t* text, int length);

// Writes two hex digits (no terminator) and returns the first.
ZOLT_COMMON_API char ByteToHexA(uint8_t value, char* out);
ZOLT_COMMON_API wchar_t ByteToHexW(uint8_t value, wchar_t* out);
ZOLT_COMMON_API void BufferToHexStringA(const uint8_t* bytes, int length, CBaseStringA* out);
ZOLT_COMMON_API void BufferToHexStringW(const uint8_t* bytes, int length, CBaseStringW* out);

// Values accumulate in the result width, so excess leading digits wrap away; the first non-hex
// character ends the digits. A "0x" prefix is skipped when length > 1.
ZOLT_COMMON_API uint8_t HexStringToByteA(const char* text, int length = -1);
ZOLT_COMMON_API uint8_t HexStringToByteW(const wchar_t* text, int length = -1);
ZOLT_COMMON_API uint32_t HexStringToUint32A(const char* text, int length = -1);
ZOLT_COMMON_API uint32_t HexStringToUint32W(const wchar_t* text, int length = -1);
ZOLT_COMMON_API uint64_t HexStringToUint64A(const char* text, int length = -1);
ZOLT_COMMON_API uint64_t HexStringToUint64W(const wchar_t* text, int length = -1);

// Two characters per byte; a pair that is itself "0x" gives 0, an odd last character is ignored.
ZOLT_COMMON_API void HexStringToBufferA(const char* text, int length, CBaseBuffer* out);
ZOLT_COMMON_API void HexStringToBufferW(const wchar_t* text, int length, CBaseBuffer* out);
// As HexStringToBuffer, the bytes becoming a narrow string (both forms).
ZOLT_COMMON_API void HexStringToStringA(const char* text, int length, CBaseStringA* out);
ZOLT_COMMON_API void HexStringToStringW(const wchar_t* text, int length, CBaseStringA* out);
// No prefix handling; an odd length writes nothing. out needs length / 2 bytes.
ZOLT_COMMON_API void StringFromHexA(const char* text, int length, uint8_t* out);
