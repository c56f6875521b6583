#pragma once
// Numbers of eleven element types read from text and written as text: the values of the radar
// configuration file and of the settings files.
#include "common/platform/zolt_common_export.h"

class CBaseStringA;

// Element types: 0 uint8, 1 int8, 2 int32, 3 int16, 4 uint16, 5 int32, 6 uint32, 7 int64,
// 8 uint64, 9 float, 10 double.
enum { DIGITAL_TYPE_COUNT = 11 };

// Size in bytes of each element type.
ZOLT_COMMON_API extern const int gDigitalTypeSize[DIGITAL_TYPE_COUNT];

// Parses one number into dest (one element of the type). A negative length runs up to the
// terminator. Integers: "0x"/"0X" at the start reads hex digits in the element's width;
// otherwise a decimal (blanks, sign, digits) read at 64 bits: types 0, 1, 3, 4 keep the low bits
// of the value clamped to int32, types 2 and 5 clamp to int32, type 6 keeps the low 32 bits.
// Types 9 and 10 read a real number with "." as decimal point, whatever the locale. Types
// above 10 do nothing.
ZOLT_COMMON_API void DigtalStringToValue(const char* text, int length, void* dest, unsigned int type);

// Splits text at any of the separator characters (maxCount > 0: at most maxCount pieces, the
// last holding the rest) and parses piece j into element j of dest. Returns the number of
// pieces, also when dest is null, so a caller can count first.
ZOLT_COMMON_API int ParseDigitalArrayValue(const char* text, int length, const char* separators,
                                           int separatorCount, int skipEmpty, int type, void* dest,
                                           int maxCount);

// Appends count values of the type to out, separated by separator ("%f" for the real types,
// with "." as decimal point whatever the locale).
ZOLT_COMMON_API void AppendDigitalArrayValue(CBaseStringA* out, const char* separator, int type,
                                             const void* values, int count);
