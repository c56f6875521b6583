#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dataprocess/filters/RadarStreamSamples.h"

namespace {

int16_t FromBits(unsigned bits) { return static_cast<int16_t>(static_cast<int>(bits & 0xFFFF) - (bits & 0x8000 ? 0x10000 : 0)); }

// Words of every bit pattern mix, at an odd offset (packets start anywhere), for counts that
// leave every remainder after the vector steps (up to three 32-sample steps).
TEST(RadarStreamSamples, WordsSplitAsTheirBytesSay) {
    std::mt19937 random(3);
    std::vector<unsigned char> bytes(4 * 100 + 1);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    const unsigned char* words = bytes.data() + 1;
    for (int count = 0; count <= 100; ++count) {
        std::vector<int16_t> i(count + 1, 7), q(count + 1, 7), samples(count + 1, 7);
        RadarStream_DecodeIQLE(words, count, i.data(), q.data());
        for (int k = 0; k < count; ++k) {
            const unsigned char* w = words + 4 * k;
            ASSERT_EQ(i[k], FromBits(w[0] | w[1] << 8)) << count << " " << k;
            ASSERT_EQ(q[k], FromBits(w[2] | w[3] << 8)) << count << " " << k;
        }
        EXPECT_EQ(i[count], 7);
        EXPECT_EQ(q[count], 7);
        for (bool sign12 : {false, true}) {
            std::vector<int16_t> pairI(count + 1, 7), pairQ(count + 1, 7);
            int16_t* pair[2] = {pairI.data(), pairQ.data()};
            RadarStream_DeinterleaveWords(words, count, 2, false, sign12, pair);
            for (int k = 0; k < count; ++k) {
                const unsigned char* w = words + 4 * k;
                unsigned iBits = w[0] | w[1] << 8, qBits = w[2] | w[3] << 8;
                if (sign12 && (iBits & 0x0800) != 0) iBits |= 0xF000;
                if (sign12 && (qBits & 0x0800) != 0) qBits |= 0xF000;
                ASSERT_EQ(pairI[k], FromBits(iBits)) << count << " " << k << " " << sign12;
                ASSERT_EQ(pairQ[k], FromBits(qBits)) << count << " " << k << " " << sign12;
            }
            EXPECT_EQ(pairI[count], 7);
            EXPECT_EQ(pairQ[count], 7);
        }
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

// Big-endian (I, Q) pairs, alone and as rows laid into a wider plane: every count that leaves a
// remainder after the vector steps, at an odd offset. Values land at their row's place, the gap
// after each row but the last is zeroed only when asked, nothing else is touched, and the sum
// is that of every 16-bit word.
TEST(RadarStreamSamples, BigEndianPairsLandInTheirRowsWithTheirSum) {
    std::mt19937 random(7);
    struct Case {
        int rows;
        int64_t extra;  // stride - count
        bool zeroGaps;
    };
    const Case cases[] = {{1, 0, false}, {3, 0, true}, {3, 5, true}, {4, 32, true}, {2, 17, false}};
    for (const Case& c : cases) {
        for (int count = 0; count <= 70; ++count) {
            const int64_t stride = count + c.extra;
            std::vector<unsigned char> bytes(4 * static_cast<size_t>(c.rows) * count + 1);
            for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
            const unsigned char* pairs = bytes.data() + 1;
            const size_t cells = static_cast<size_t>(c.rows * stride + 3);
            std::vector<int16_t> i(cells, 7), q(cells, 7);
            const uint16_t sum = c.rows == 1 && c.extra == 0
                                     ? RadarStream_DecodeIQBE(pairs, count, i.data(), q.data())
                                     : RadarStream_DecodeIQBERows(pairs, c.rows, count, stride, c.zeroGaps,
                                                                  i.data(), q.data());
            unsigned expectedSum = 0;
            for (size_t cell = 0; cell < cells; ++cell) {
                const int64_t row = stride > 0 ? static_cast<int64_t>(cell) / stride : c.rows;
                const int64_t column = stride > 0 ? static_cast<int64_t>(cell) % stride : 0;
                int16_t wantI = 7, wantQ = 7;
                if (count > 0 && row < c.rows && column < count) {
                    const unsigned char* w = pairs + 4 * (row * count + column);
                    wantI = FromBits(w[0] << 8 | w[1]);
                    wantQ = FromBits(w[2] << 8 | w[3]);
                    expectedSum += (w[0] << 8 | w[1]) + (w[2] << 8 | w[3]);
                } else if (count > 0 && c.zeroGaps && row + 1 < c.rows) {
                    wantI = wantQ = 0;
                }
                ASSERT_EQ(i[cell], wantI) << c.rows << " " << stride << " " << count << " " << cell;
                ASSERT_EQ(q[cell], wantQ) << c.rows << " " << stride << " " << count << " " << cell;
            }
            EXPECT_EQ(sum, static_cast<uint16_t>(expectedSum)) << c.rows << " " << stride << " " << count;
        }
    }
}

}  // namespace
