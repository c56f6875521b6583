#pragma once
// Slicing by 16 for the table-driven CRCs: derived tables let one step take sixteen bytes with
// independent look-ups instead of sixteen dependent ones. Table 0 is the byte table itself;
// table k is the byte followed by k zero bytes. The results equal the byte-at-a-time update
// bit for bit, for any table built from a polynomial (any XOR-linear table).
#include <cstddef>
#include <cstdint>

#include "common/base/little_endian_internal.h"

constexpr int kCrcSlices = 16;

template <typename T>
using CrcSlices = T[kCrcSlices][256];

// The register shifts right: crc' = (crc >> 8) ^ table[(crc ^ byte) & 0xFF].
template <typename T>
void BuildRightCrcSlices(const T* table, CrcSlices<T>& slices) {
    for (int i = 0; i < 256; ++i) slices[0][i] = table[i];
    for (int k = 1; k < kCrcSlices; ++k) {
        for (int i = 0; i < 256; ++i) {
            const T prev = slices[k - 1][i];
            slices[k][i] = static_cast<T>((prev >> 8) ^ table[prev & 0xFF]);
        }
    }
}

// The register shifts left: crc' = (crc << 8) ^ table[((crc >> (bits - 8)) ^ byte) & 0xFF].
template <typename T>
void BuildLeftCrcSlices(const T* table, CrcSlices<T>& slices) {
    constexpr int kBits = 8 * sizeof(T);
    for (int i = 0; i < 256; ++i) slices[0][i] = table[i];
    for (int k = 1; k < kCrcSlices; ++k) {
        for (int i = 0; i < 256; ++i) {
            const T prev = slices[k - 1][i];
            slices[k][i] = static_cast<T>((prev << 8) ^ table[(prev >> (kBits - 8)) & 0xFF]);
        }
    }
}

// Eight bytes, the first one most significant.
inline uint64_t GetBE64(const unsigned char* in) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | in[i];
    return value;
}

// One step's look-ups fall in two groups: those of bytes the register does not touch, which
// the processor can start ahead of time, and the few that must wait for the register. Keeping
// them apart keeps the chain from one step to the next short.
template <typename T>
T UpdateRightCrcSliced(const CrcSlices<T>& s, T crc, const unsigned char* data, size_t length) {
    constexpr int kBytes = sizeof(T);
    uint32_t r = crc;
    for (; length >= 16; data += 16, length -= 16) {
        // The register meets the first bytes: they are the low bytes of a little-endian word.
        const uint64_t first = GetLE64(data);
        const uint64_t second = GetLE64(data + 8);
        uint32_t fromData = 0, fromSecond = 0, fromRegister = 0;
        for (int j = kBytes; j < 8; ++j) fromData ^= s[15 - j][(first >> (8 * j)) & 0xFF];
        for (int j = 0; j < 8; ++j) fromSecond ^= s[7 - j][(second >> (8 * j)) & 0xFF];
        const uint64_t met = first ^ r;
        for (int j = 0; j < kBytes; ++j) fromRegister ^= s[15 - j][(met >> (8 * j)) & 0xFF];
        r = fromRegister ^ (fromData ^ fromSecond);
    }
    for (size_t i = 0; i < length; ++i) r = (r >> 8) ^ s[0][(r ^ data[i]) & 0xFF];
    return static_cast<T>(r);
}

template <typename T>
T UpdateLeftCrcSliced(const CrcSlices<T>& s, T crc, const unsigned char* data, size_t length) {
    constexpr int kBytes = sizeof(T);
    constexpr int kTop = 8 * kBytes - 8;
    uint32_t r = crc;
    for (; length >= 16; data += 16, length -= 16) {
        // The register meets the first bytes: they are the high bytes of a big-endian word.
        const uint64_t first = GetBE64(data);
        const uint64_t second = GetBE64(data + 8);
        uint32_t fromData = 0, fromSecond = 0, fromRegister = 0;
        for (int j = kBytes; j < 8; ++j) fromData ^= s[15 - j][(first >> (56 - 8 * j)) & 0xFF];
        for (int j = 0; j < 8; ++j) fromSecond ^= s[7 - j][(second >> (56 - 8 * j)) & 0xFF];
        const uint64_t met = first ^ (static_cast<uint64_t>(r) << (56 - kTop));
        for (int j = 0; j < kBytes; ++j) fromRegister ^= s[15 - j][(met >> (56 - 8 * j)) & 0xFF];
        r = fromRegister ^ (fromData ^ fromSecond);
    }
    for (size_t i = 0; i < length; ++i) r = static_cast<T>(r << 8) ^ s[0][((r >> kTop) ^ data[i]) & 0xFF];
    return static_cast<T>(r);
}
