/*
 * Assembles host integers from single bytes; the signed readers build on the unsigned ones and map
 * the upper half of the range to negative values.
 */
#pragma once
// Little-endian fields of result records, read by byte assembly: records start at any offset.
#include <cstdint>

inline uint16_t RadarRecord_ReadLE16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | static_cast<uint16_t>(p[1]) << 8);
}

inline int16_t RadarRecord_ReadLE16Signed(const unsigned char* p) {
    const int32_t bits = RadarRecord_ReadLE16(p);
    // 0xFFFE is 65534, and less 65536 it is -2.
    return static_cast<int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}

inline uint32_t RadarRecord_ReadLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t RadarRecord_ReadLE32Signed(const unsigned char* p) {
    // Held in 64 bits because 0x100000000 does not fit in 32.
    const int64_t bits = RadarRecord_ReadLE32(p);
    return static_cast<int32_t>(bits >= 0x80000000LL ? bits - 0x100000000LL : bits);
}
