/*
 * Runs bytes through a 256-entry table and returns the new register, which can be passed back in
 * to continue with the next piece of data.
 */
#pragma once
// The per-byte 16-bit register update, shared by CCRC16 and CalculateCRC16.
#include <cstddef>
#include <cstdint>

inline uint16_t UpdateCRC16(const uint16_t* table, uint16_t crc, int reflected,
                            const unsigned char* data, size_t length) {
    // The table must be built for the same shift direction.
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
