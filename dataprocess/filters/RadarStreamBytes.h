#pragma once
// Big- and little-endian fields of sensor streams, read by byte assembly: packets start at any offset.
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

inline uint16_t RadarStream_ReadLE16(const unsigned char* p) {
    return static_cast<uint16_t>(static_cast<uint16_t>(p[1]) << 8 | p[0]);
}

inline int16_t RadarStream_ReadLE16Signed(const unsigned char* p) {
    const int32_t bits = RadarStream_ReadLE16(p);
    return static_cast<int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}

inline uint64_t RadarStream_ReadLE64(const unsigned char* p) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
    return v;
}

// 12-bit ADC words: a set bit 11 sets bits 15..12 as well; other bits are kept as sent.
inline int16_t RadarStream_ExtendSign12(uint16_t word) {
    // Without a branch, so that the per-sample loops vectorise.
    const int32_t bits = static_cast<int32_t>(word | (0xF000u & (0u - ((word >> 11) & 1u))));
    return static_cast<int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}
