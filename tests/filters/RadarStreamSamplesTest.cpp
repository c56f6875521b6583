#include "dataprocess/filters/RadarStreamSamples.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

int16_t FromBits(unsigned bits) { return static_cast<int16_t>(static_cast<int>(bits & 0xFFFF) - (bits & 0x8000 ? 0x10000 : 0)); }

// Words of every bit pattern mix, at an odd offset (packets start anywhere), for counts that
// leave every remainder after the vector steps.
TEST(RadarStreamSamples, WordsSplitAsTheirBytesSay) {
    std::mt19937 random(3);
    std::vector<unsigned char> bytes(4 * 80 + 1);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    const unsigned char* words = bytes.data() + 1;
    for (int count = 0; count <= 80; ++count) {
        std::vector<int16_t> i(count + 1, 7), q(count + 1, 7), samples(count + 1, 7);
        RadarStream_DecodeIQLE(words, count, i.data(), q.data());
        for (int k = 0; k < count; ++k) {
            const unsigned char* w = words + 4 * k;
            ASSERT_EQ(i[k], FromBits(w[0] | w[1] << 8)) << count << " " << k;
            ASSERT_EQ(q[k], FromBits(w[2] | w[3] << 8)) << count << " " << k;
        }
        EXPECT_EQ(i[count], 7);
        EXPECT_EQ(q[count], 7);
        for (bool bigEndian : {false, true}) {
            for (bool sign12 : {false, true}) {
                RadarStream_DecodeWordSamples(words, count, bigEndian, sign12, samples.data());
                for (int k = 0; k < count; ++k) {
                    const unsigned char* w = words + 4 * k;
                    unsigned bits = bigEndian ? (w[2] << 8 | w[3]) : (w[0] | w[1] << 8);
                    if (sign12 && (bits & 0x0800) != 0) bits |= 0xF000;
                    ASSERT_EQ(samples[k], FromBits(bits)) << count << " " << k << " " << bigEndian << sign12;
                }
                EXPECT_EQ(samples[count], 7);
            }
        }
    }
}

// Groups of every word count split into rows, both byte orders, with and without the 12-bit
// sign, at an odd offset and for counts that leave every remainder after the vector steps.
// Every third row is not asked for and must stay untouched.
TEST(RadarStreamSamples, GroupsSplitIntoRowsAsTheirBytesSay) {
    std::mt19937 random(5);
    constexpr int kMaxWords = 12;
    constexpr int kMaxCount = 41;
    std::vector<unsigned char> bytes(2 * kMaxWords * kMaxCount + 1);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    const unsigned char* groups = bytes.data() + 1;
    for (int words = 1; words <= kMaxWords; ++words) {
        for (bool bigEndian : {false, true}) {
            for (bool sign12 : {false, true}) {
                for (int count = 0; count <= kMaxCount; ++count) {
                    std::vector<std::vector<int16_t>> rows(words, std::vector<int16_t>(count + 1, 7));
                    std::vector<int16_t*> outs(words);
                    for (int k = 0; k < words; ++k) outs[k] = k % 3 == 2 ? nullptr : rows[k].data();
                    RadarStream_DeinterleaveWords(groups, count, words, bigEndian, sign12, outs.data());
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
