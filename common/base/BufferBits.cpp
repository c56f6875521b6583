/*
 * Stores and fetches integers as bit fields that may start at any bit and cross byte edges. Both
 * functions walk the field bit by bit under the same numbering, so a value that fits its field
 * reads back as written if the field lies inside the buffer.
 */
#include "common/base/BufferBits.h"

#include <cstdint>

void SetBufferValueByBit(unsigned char* buffer, int bufferLength, int firstBit, int lastBit, int value) {
    if (buffer == nullptr || bufferLength <= 0) return;
    const uint32_t bits = static_cast<uint32_t>(value);
    // 64-bit positions: lastBit - firstBit may not fit an int.
    for (int64_t i = 0, width = int64_t{lastBit} - firstBit; i <= width; ++i) {
        const int64_t pos = firstBit + i;
        if (pos < 0) continue;
        const int64_t byte = pos / 8;
        if (byte >= bufferLength) break;
        const unsigned mask = 1u << (pos % 8);
        // Neighbouring bits keep their values. Value 11 in bits 6 to 9 sets bits 6 and 7 of byte
        // 0, clears bit 0 of byte 1 and sets its bit 1.
        if (i < 32 && ((bits >> i) & 1u) != 0)
            buffer[byte] = static_cast<unsigned char>(buffer[byte] | mask);
        else
            buffer[byte] = static_cast<unsigned char>(buffer[byte] & ~mask);
    }
}

unsigned int GetBufferValueByBit(const unsigned char* buffer, int bufferLength, int firstBit, int lastBit) {
    if (buffer == nullptr || bufferLength <= 0) return 0;
    uint32_t result = 0;
    for (int64_t i = 0, width = int64_t{lastBit} - firstBit; i <= width && i < 32; ++i) {
        const int64_t pos = firstBit + i;
        if (pos < 0) continue;
        const int64_t byte = pos / 8;
        if (byte >= bufferLength) break;
        if ((buffer[byte] >> (pos % 8)) & 1u) result |= 1u << i;
    }
    return result;
}
