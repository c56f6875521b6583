#pragma once
// The NoCase searches' matching rule: equal, or equal with bit 5 cleared and then an ASCII
// capital. Only characters below 0x80 fold, so a wide character never matches by its low bits.
#include <cstdint>
#include <type_traits>

template <typename Ch>
inline bool FoldedMatch(Ch a, Ch b) {
    if (a == b) return true;
    using U = typename std::make_unsigned<Ch>::type;
    const uint32_t x = static_cast<U>(a), y = static_cast<U>(b);
    if (x >= 0x80 || y >= 0x80) return false;
    const uint32_t fx = x & 0xDF, fy = y & 0xDF;
    return fx == fy && fx >= 'A' && fx <= 'Z';
}

template <typename Ch>
inline bool ExactMatch(Ch a, Ch b) {
    return a == b;
}
