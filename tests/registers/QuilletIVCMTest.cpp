/*
 * Checks how pairs of 5-bit fields are packed into four register words and unpacked again. Packing
 * subtracts each offset from its a field and adds it to its b field, then clamps to 0..31. The
 * first two words hold a and the last two hold b, with the earlier field of a pair in bits 5 to 9.
 * Unpacking applies no offset, so the two directions cancel only when the offsets change nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "dataprocess/registers/QuilletIVCM.h"

namespace {

using Words = std::array<uint16_t, 4>;
using Fields = std::array<int, 4>;

Words Generate(const Fields& a, const Fields& b, const Fields& offset) {
    // The filler is wider than ten bits, so a word the call leaves unwritten cannot pass for a
    // packed result.
    Words w{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
    GenerateIVCMRegister_Quillet(a.data(), b.data(), offset.data(), w[0], w[1], w[2], w[3]);
    return w;
}

}  // namespace

// In the first row 40 - 5 = 35 clamps to 31 and 3 - 5 clamps to 0, which packs to 31 << 5 | 0 =
// 0x03E0. On the b side 0 + 5 twice packs to 5 << 5 | 5 = 0x00A5.
TEST(QuilletIVCM, FieldsAreOffsetAndClamped) {
    struct Case {
        Fields a, b, offset;
        Words words;
    };
    // clang-format off
    const Case cases[] = {
        {{40, 3, 0, 0}, {0, 0, 0, 0}, {5, 5, 5, 5}, {0x03E0, 0x0000, 0x00A5, 0x00A5}},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {1 << 5 | 2, 3 << 5 | 4, 5 << 5 | 6, 7 << 5 | 8}},
        {{10, 10, 10, 10}, {10, 10, 10, 10}, {1, -2, 3, -4}, {9 << 5 | 12, 7 << 5 | 14, 11 << 5 | 8, 13 << 5 | 6}},
        {{31, 31, 31, 31}, {31, 31, 31, 31}, {-1, -1, -1, -1}, {0x03FF, 0x03FF, 0x03DE, 0x03DE}},
        // Extreme values clamp instead of overflowing.
        {{INT_MIN, INT_MAX, 0, 0}, {INT_MAX, INT_MIN, 0, 0}, {INT_MAX, INT_MIN, 0, 0}, {0x001F, 0, 0x03E0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(Generate(c.a, c.b, c.offset), c.words);
    }
}

TEST(QuilletIVCM, UnpackGivesTheRawFields) {
    Fields a{}, b{};
    GetIVCMOffset_Quillet(0x03E0, 0x0021, 0xFFFF, 0x8001, a.data(), b.data());
    EXPECT_EQ(a, (Fields{31, 0, 1, 1}));
    EXPECT_EQ(b, (Fields{31, 31, 0, 1}));  // bits above bit 9 are not fields

    // With zero offsets unpacking undoes packing for every field value.
    for (int v = 0; v < 32; ++v) {
        const Fields fa{v, 31 - v, (v * 7) % 32, (v * 13 + 5) % 32};
        const Fields fb{(v + 3) % 32, v / 2, 31, 0};
        const Words w = Generate(fa, fb, Fields{});
        Fields ra{}, rb{};
        GetIVCMOffset_Quillet(w[0], w[1], w[2], w[3], ra.data(), rb.data());
        EXPECT_EQ(ra, fa);
        EXPECT_EQ(rb, fb);
    }
}

TEST(QuilletIVCM, NullArraysWriteNothing) {
    const Fields f{1, 2, 3, 4};
    Words w{7, 7, 7, 7};
    GenerateIVCMRegister_Quillet(nullptr, f.data(), f.data(), w[0], w[1], w[2], w[3]);
    GenerateIVCMRegister_Quillet(f.data(), f.data(), nullptr, w[0], w[1], w[2], w[3]);
    EXPECT_EQ(w, (Words{7, 7, 7, 7}));

    // Unlike packing, unpacking skips just the null side and still fills the other.
    Fields b{};
    GetIVCMOffset_Quillet(0x0021, 0x0021, 0x0022, 0x0022, nullptr, b.data());
    EXPECT_EQ(b, (Fields{1, 2, 1, 2}));
}
