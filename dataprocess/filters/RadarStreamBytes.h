#pragma once
// Big-endian fields of sensor streams, read by byte assembly: packets start at any offset.
#include <cstdint>

inline uint32_t RadarStream_ReadBE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

inline uint16_t RadarStream_ReadBE16(const unsigned char* p) {
    return static_cast<uint16_t>(static_cast<uint16_t>(p[0]) << 8 | p[1]);
}

inline int16_t RadarStream_ReadBE16Signed(const unsigned char* p) {
    const int32_t bits = RadarStream_ReadBE16(p);
    return static_cast<int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}
