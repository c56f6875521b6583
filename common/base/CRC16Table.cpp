/*
 * Builds the table by running eight shift-and-xor steps on each byte value, then folds data
 * through it one byte at a time. Both calls need the same reflected flag, since it sets the shift
 * direction and which end of the register picks the entry.
 */
#include "common/base/CRC16Table.h"

#include <cstddef>

#include "common/base/bit_reverse_internal.h"

void InitCRC16Table(uint16_t poly, int reflected, uint16_t table[256]) {
    if (!table) {
        return;
    }
    if (reflected) {
        // Shifting right needs the polynomial mirrored: 0x1021 becomes 0x8408.
        const uint16_t r = ReverseBits16(poly);
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 1u) ? static_cast<uint16_t>((crc >> 1) ^ r)
                                 : static_cast<uint16_t>(crc >> 1);
            }
            table[i] = crc;
        }
    } else {
        for (uint32_t i = 0; i < 256; ++i) {
            // The byte starts in the top half, where the 0x8000 test looks. For i = 1, seven plain
            // shifts reach 0x8000 and the eighth leaves poly itself.
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 0x8000u) ? static_cast<uint16_t>((crc << 1) ^ poly)
                                      : static_cast<uint16_t>(crc << 1);
            }
            table[i] = crc;
        }
    }
}

// Byte at a time: the caller's table is all there is to go on.
static uint16_t UpdateCRC16(const uint16_t* table, uint16_t crc, int reflected,
                            const unsigned char* data, size_t length) {
    if (reflected) {
        for (size_t i = 0; i < length; ++i) {
            crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
        }
    } else {
        for (size_t i = 0; i < length; ++i) {
            crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
        }
    }
    return crc;
}

uint16_t CalculateCRC16(uint16_t* table, uint16_t initial, int initialAsRegister, int reflected,
                        uint16_t finalXor, const unsigned char* data, uint32_t length) {
    if (!table) {
        return 0;
    }
    // The reversal depends on initialAsRegister alone, not on reflected.
    uint16_t crc = initialAsRegister ? initial : ReverseBits16(initial);
    if (data) {
        crc = UpdateCRC16(table, crc, reflected, data, length);
    }
    return static_cast<uint16_t>(crc ^ finalXor);
}
