/*
 * Pins the exact 16-bit samples MakeWaveData produces for wave types 0 to 4, and the arguments for
 * which it must leave the buffer alone. The tests go through Wave, which pre-fills the output with
 * a marker value, so a sample that was not written shows up in the comparison. The period P is
 * rate / frequency in whole samples, and scaled values are cut toward zero rather than rounded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dataprocess/math/MakeWaveData.h"

namespace {
constexpr short kUnset = 12345;

// When count or channels is not positive the buffer still gets 4 marker samples, so a stray write
// has somewhere to land and can be detected.
std::vector<short> Wave(int type, int frequency, double amplitude, int count, int channels, int rate) {
    std::vector<short> out(static_cast<size_t>(count > 0 && channels > 0 ? count * channels : 4), kUnset);
    MakeWaveData(type, frequency, amplitude, count, channels, rate, out.data());
    return out;
}
}  // namespace

TEST(MakeWaveData, SquareOfTheExample) {
    // Amplitude 2.0 is clamped to 1.0, hence 32767. With P = 4 only index 3 lies past P / 2, so it
    // alone is positive.
    EXPECT_EQ(Wave(2, 1, 2.0, 4, 1, 4), (std::vector<short>{-32767, -32767, -32767, 32767}));
}

TEST(MakeWaveData, ShapesOverOnePeriodOfEight) {
    struct Case {
        int type;
        std::vector<short> expected;
    } cases[] = {
        {0, {0, 23169, 32767, 23169, 0, -23169, -32767, -23169}},
        {1, {32767, 23169, 0, -23169, -32767, -23169, 0, 23169}},
        {2, {-32767, -32767, -32767, -32767, -32767, 32767, 32767, 32767}},
        {3, {0, 16383, 32767, 16383, 0, -16383, -32767, -16383}},
        {4, {-16383, -12287, -8191, -4095, 0, 4095, 8191, 12287}},
    };
    for (const Case& c : cases) EXPECT_EQ(Wave(c.type, 1, 1.0, 8, 1, 8), c.expected) << "type " << c.type;
}

TEST(MakeWaveData, ChannelsRepeatEachSampleAndAmplitudeIsClamped) {
    // Output is interleaved: 4 samples on 3 channels give 12 values, each sample repeated three
    // times in a row. Half amplitude is 16383.5, cut to 16383.
    const std::vector<short> three = Wave(2, 1, 0.5, 4, 3, 4);
    EXPECT_EQ(three, (std::vector<short>{-16383, -16383, -16383, -16383, -16383, -16383, -16383, -16383, -16383,
                                         16383, 16383, 16383}));
    EXPECT_EQ(Wave(2, 1, 0.0, 4, 1, 4), (std::vector<short>{-327, -327, -327, 327}));  // 0.01 at least
}

TEST(MakeWaveData, TriangleSaturatesWhenThePeriodIsNotAMultipleOfFour) {
    // P = 6: the formula reaches 4/3 of full scale at f = 1 and f = 4.
    EXPECT_EQ(Wave(3, 1, 1.0, 6, 1, 6), (std::vector<short>{0, 32767, 21844, 0, -32767, -21844}));
}

TEST(MakeWaveData, UnusableArgumentsWriteNothing) {
    struct Case {
        int type, frequency, count, channels, rate;
    } cases[] = {
        {7, 1, 4, 1, 4},   // unknown type
        {-1, 1, 4, 1, 4},
        {0, 0, 4, 1, 4},   // P = 0 by a zero frequency
        {0, 5, 4, 1, 4},   // P = 0 by a frequency above the rate
        {0, -2, 4, 1, 4},
        {0, 1, 4, 1, -4},
        {0, 1, 4, 0, 4},   // no channel
        {0, 1, 0, 1, 4},   // no sample
    };
    for (const Case& c : cases) {
        const std::vector<short> out = Wave(c.type, c.frequency, 1.0, c.count, c.channels, c.rate);
        for (short v : out) EXPECT_EQ(v, kUnset) << c.type << " " << c.frequency << " " << c.rate;
    }
    // The other arguments are valid, so only the check for a null buffer can stop the write.
    MakeWaveData(0, 1, 1.0, 4, 1, 4, nullptr);
}
