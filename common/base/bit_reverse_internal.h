#pragma once
// Bit reversal shared by the CRC classes: reflected algorithms keep the register and the
// table least significant bit first. Bytes go through a table because CCRC32 reverses every
// input byte.
#include <array>
#include <cstdint>

namespace bit_reverse_detail {

constexpr std::array<uint8_t, 256> MakeByteTable() {
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            reversed = (reversed << 1) | ((i >> bit) & 1u);
        }
        table[i] = static_cast<uint8_t>(reversed);
    }
    return table;
}

inline constexpr std::array<uint8_t, 256> kByteTable = MakeByteTable();

}  // namespace bit_reverse_detail

inline uint8_t ReverseBits8(uint8_t value) {
    return bit_reverse_detail::kByteTable[value];
}

inline uint16_t ReverseBits16(uint16_t value) {
    return static_cast<uint16_t>((ReverseBits8(static_cast<uint8_t>(value)) << 8) |
                                 ReverseBits8(static_cast<uint8_t>(value >> 8)));
}

inline uint32_t ReverseBits32(uint32_t value) {
    return (static_cast<uint32_t>(ReverseBits16(static_cast<uint16_t>(value))) << 16) |
           ReverseBits16(static_cast<uint16_t>(value >> 16));
}
