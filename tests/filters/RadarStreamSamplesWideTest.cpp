#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dataprocess/filters/RadarStreamSamples.h"

namespace {

int16_t FromBits(unsigned bits) { return static_cast<int16_t>(static_cast<int>(bits & 0xFFFF) - (bits & 0x8000 ? 0x10000 : 0)); }

// The wide split gives what the bytes say for every word count, both byte orders, with and
// without the 12-bit sign, at an odd offset, for counts around its 16-group steps; rows not
// asked for and the value past each row stay untouched.
TEST(RadarStreamSamplesWide, GroupsSplitIntoRowsAsTheirBytesSay) {
    std::mt19937 random(11);
    constexpr int kMaxWords = 9;
    constexpr int kMaxCount = 100;
    std::vector<unsigned char> bytes(2 * kMaxWords * kMaxCount + 1);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    const unsigned char* groups = bytes.data() + 1;
    for (int words = 1; words <= kMaxWords; ++words) {
        for (bool bigEndian : {false, true}) {
            for (bool sign12 : {false, true}) {
                for (int count : {0, 1, 15, 16, 17, 31, 32, 33, 47, kMaxCount}) {
                    std::vector<std::vector<int16_t>> rows(words, std::vector<int16_t>(count + 1, 7));
                    std::vector<int16_t*> outs(words);
                    for (int k = 0; k < words; ++k) outs[k] = k % 3 == 2 ? nullptr : rows[k].data();
                    RadarStream_DeinterleaveWordsWide(groups, count, words, bigEndian, sign12, outs.data());
                    for (int k = 0; k < words; ++k) {
                        for (int n = 0; n < count; ++n) {
                            const unsigned char* w = groups + 2 * (n * words + k);
                            unsigned bits = bigEndian ? (w[0] << 8 | w[1]) : (w[0] | w[1] << 8);
                            if (sign12 && (bits & 0x0800) != 0) bits |= 0xF000;
                            const int16_t expected = k % 3 == 2 ? 7 : FromBits(bits);
                            ASSERT_EQ(rows[k][n], expected) << words << " " << bigEndian << sign12 << " " << count
                                                            << " " << k << " " << n;
                        }
                        ASSERT_EQ(rows[k][count], 7) << words << " " << count << " " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
