#pragma once
// 24-bit and 16-bit RGB pixels as the converters read and write them. blueFirst: byte 0 (or the
// low field) is blue. 16-bit fields widen by shifting and narrow by dropping low bits.
#include <cstdint>
#include <cstring>

enum class RgbFormat { k888, k555, k565 };

inline uint16_t Load16(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);  // rows may start at any byte
    return v;
}
inline void Store16(unsigned char* p, uint16_t v) { std::memcpy(p, &v, 2); }

template <RgbFormat F>
constexpr int PixelBytes() {
    return F == RgbFormat::k888 ? 3 : 2;
}

template <RgbFormat F>
inline void ReadPixel(const unsigned char* p, bool blueFirst, int* r, int* g, int* b) {
    int low, mid, top;
    if (F == RgbFormat::k888) {
        low = p[0], mid = p[1], top = p[2];
    } else if (F == RgbFormat::k555) {
        const int v = Load16(p);
        low = (v & 0x1F) << 3, mid = ((v >> 5) & 0x1F) << 3, top = ((v >> 10) & 0x1F) << 3;
    } else {
        const int v = Load16(p);
        low = (v & 0x1F) << 3, mid = ((v >> 5) & 0x3F) << 2, top = ((v >> 11) & 0x1F) << 3;
    }
    *g = mid;
    if (blueFirst)
        *b = low, *r = top;
    else
        *r = low, *b = top;
}

template <RgbFormat F>
inline void WritePixel(unsigned char* p, bool blueFirst, int r, int g, int b) {
    const int low = blueFirst ? b : r, top = blueFirst ? r : b;
    if (F == RgbFormat::k888) {
        p[0] = static_cast<unsigned char>(low), p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(top);
    } else if (F == RgbFormat::k555) {
        Store16(p, static_cast<uint16_t>((top >> 3) << 10 | (g >> 3) << 5 | (low >> 3)));
    } else {
        Store16(p, static_cast<uint16_t>((top >> 3) << 11 | (g >> 2) << 5 | (low >> 3)));
    }
}
