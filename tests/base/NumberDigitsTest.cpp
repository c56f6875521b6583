/*
 * Checks conversions between numbers and digit text in narrow and wide form. Binary text is read
 * into a byte or a 64-bit value, and integers are written with a fixed number of digits in a
 * chosen base. The same cases run through both character widths, so the two forms must agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/NumberDigits.h"

TEST(NumberDigits, BinaryStringsWrapInTheirWidth) {
    // A length of -1 reads to the terminator, and a shorter length cuts the text: "101" with 2 is
    // "10", or 2. Nine digits worth 257 leave 257 - 256 = 1 in a byte.
    struct Case { const char* text; int length; uint64_t byte, u64; } cases[] = {
        {"101", 3, 5, 5},
        {"100000001", 9, 1, 257},
        {"101", 2, 2, 2},
        {"1111", -1, 15, 15},
        {"", 0, 0, 0},
        {"2", 1, 2, 2},  // unchecked characters add their distance from '0'
    };
    for (const Case& c : cases) {
        std::wstring w(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(BinStringToByteA(c.text, c.length), c.byte) << c.text;
        EXPECT_EQ(BinStringToByteW(w.c_str(), c.length), c.byte) << c.text;
        EXPECT_EQ(BinStringToUINT64A(c.text, c.length), c.u64) << c.text;
        EXPECT_EQ(BinStringToUINT64W(w.c_str(), c.length), c.u64) << c.text;
    }
    EXPECT_EQ(BinStringToUINT64A(std::string(64, '1').c_str(), 64), ~uint64_t{0});
    // The wide byte form reads only the low byte of each character.
    const wchar_t odd[] = {static_cast<wchar_t>(0x131), L'0', 0};
    // 0x131 counts as 0x31, the digit '1', so the text reads as "10".
    EXPECT_EQ(BinStringToByteW(odd, 2), 2);
}

TEST(NumberDigits, FixedWidthDigits) {
    // Short numbers get leading zeros and long ones lose their upper digits: 300 in two digits is
    // "00".
    struct Case { int value, digits, base; const char* text; } cases[] = {
        {5, 4, 2, "0101"},
        {255, 2, 16, "FF"},
        {300, 2, 10, "00"},
        {35, 1, 36, "Z"},
        {0, 3, 10, "000"},
        {7, 0, 10, ""},
        {-1, 8, 16, "FFFFFFFF"},  // negative values count as unsigned
        {12, 4, 0, ""},           // bases outside 2..36 write an empty text
        {12, 4, 1, ""},
        {12, 4, 37, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        // The filler makes the empty results meaningful, since they match only if a terminator was
        // written.
        std::fill(out, out + 16, '#');
        ConvertLongToCharA(c.value, out, c.digits, c.base);
        EXPECT_STREQ(out, c.text) << c.value << " base " << c.base;
        wchar_t wide[16];
        ConvertLongToCharW(c.value, wide, c.digits, c.base);
        EXPECT_EQ(std::wstring(wide), std::wstring(c.text, c.text + std::char_traits<char>::length(c.text)));
    }
}
