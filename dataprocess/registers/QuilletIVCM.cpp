/*
 * Packs offset-corrected 5-bit values in pairs into four register words and unpacks such words
 * again. The offset is subtracted from the first set of values and added to the second. Clamping
 * loses information, so unpacking cannot always recover the inputs.
 */
#include "dataprocess/registers/QuilletIVCM.h"

#include <algorithm>

namespace {

// Summed in 64 bits: extreme offsets must clamp, not overflow.
uint16_t Field(int value, int offset, int sign) {
    const int64_t sum = static_cast<int64_t>(value) + sign * static_cast<int64_t>(offset);
    return static_cast<uint16_t>(std::clamp<int64_t>(sum, 0, 31));
}

// With sign -1, values 10 and 2 and offsets 3 and 5 give 7 and -3; the latter clamps to 0, so the
// word is 7 << 5 = 0xE0.
uint16_t Word(int hi, int lo, int hiOffset, int loOffset, int sign) {
    return static_cast<uint16_t>(Field(hi, hiOffset, sign) << 5 | Field(lo, loOffset, sign));
}

void SplitWord(uint16_t word, int* fields) {
    fields[0] = word >> 5 & 31;
    fields[1] = word & 31;
}

}  // namespace

void GenerateIVCMRegister_Quillet(const int a[4], const int b[4], const int offset[4], uint16_t& word0,
                                  uint16_t& word1, uint16_t& word2, uint16_t& word3) {
    if (!a || !b || !offset) return;
    word0 = Word(a[0], a[1], offset[0], offset[1], -1);
    word1 = Word(a[2], a[3], offset[2], offset[3], -1);
    word2 = Word(b[0], b[1], offset[0], offset[1], +1);
    word3 = Word(b[2], b[3], offset[2], offset[3], +1);
}

void GetIVCMOffset_Quillet(uint16_t word0, uint16_t word1, uint16_t word2, uint16_t word3, int a[4],
                           int b[4]) {
    if (a) {
        SplitWord(word0, a);
        SplitWord(word1, a + 2);
    }
    if (b) {
        SplitWord(word2, b);
        SplitWord(word3, b + 2);
    }
}
