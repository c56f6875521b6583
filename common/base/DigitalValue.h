#pragma once
// Numbers of eleven element types read from text and written as text: the values of the radar
// configuration file and of the settings files.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class CBaseStringA;

// Element types of the number lists. LONG and INT are both signed 32-bit and behave alike.
enum eDIGITAL_TYPE {
    DIGITAL_TYPE_UINT8 = 0,
    DIGITAL_TYPE_INT8 = 1,
    DIGITAL_TYPE_LONG = 2,
    DIGITAL_TYPE_INT16 = 3,
    DIGITAL_TYPE_UINT16 = 4,
    DIGITAL_TYPE_INT = 5,
    DIGITAL_TYPE_UINT32 = 6,
    DIGITAL_TYPE_INT64 = 7,
    DIGITAL_TYPE_UINT64 = 8,
    DIGITAL_TYPE_FLOAT = 9,
    DIGITAL_TYPE_DOUBLE = 10,
    DIGITAL_TYPE_COUNT = 11,
};

// The C++ element of each type, for callers that check a buffer against its type at compile time.
template <int Type>
struct DigitalTypeElement;
template <>
struct DigitalTypeElement<DIGITAL_TYPE_UINT8> {
    using type = uint8_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_INT8> {
    using type = int8_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_LONG> {
    using type = int32_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_INT16> {
    using type = int16_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_UINT16> {
    using type = uint16_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_INT> {
    using type = int32_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_UINT32> {
    using type = uint32_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_INT64> {
    using type = int64_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_UINT64> {
    using type = uint64_t;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_FLOAT> {
    using type = float;
};
template <>
struct DigitalTypeElement<DIGITAL_TYPE_DOUBLE> {
    using type = double;
};
template <int Type>
using DigitalTypeElement_t = typename DigitalTypeElement<Type>::type;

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
