/*
 * Tests the conversions between hex text and bytes or numbers, narrow and wide. Tables drive most
 * tests: each row goes through both forms of a call, with the wide text made from the narrow one,
 * so the two must agree. The length argument recurs throughout, and -1 means up to the terminator.
 * A last test compares the output with the xxd program and converts it back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseStringW.h"
#include "common/base/HexString.h"

namespace {
std::vector<uint8_t> BufferBytes(const CBaseBuffer& b) {
    return std::vector<uint8_t>(b.GetBuffer(), b.GetBuffer() + b.GetAvailSize());
}
}  // namespace

TEST(HexString, CharAndStringTests) {
    EXPECT_EQ(IsHexCharA('f'), 1);
    EXPECT_EQ(IsHexCharA('G'), 0);
    EXPECT_EQ(IsHexCharW(L'A'), 1);
    // A wide character is judged whole, never by its low bits.
    EXPECT_EQ(IsHexCharW(static_cast<wchar_t>(0x141)), 0);
    // The low 16 bits are the character '0', so cutting the value to 16 bits would wrongly accept
    // it.
    EXPECT_EQ(IsHexCharW(static_cast<wchar_t>(0x10030)), 0);

    // A prefix needs at least one digit after it, yet an empty text passes. "12fG" passes with
    // length 3 because the G is then out of reach.
    struct Case { const char* text; int length; int expected; } cases[] = {
        {"0x", 2, 0}, {"0x1", 3, 1}, {"", 0, 1}, {"abc", 0, 1}, {"12fG", 4, 0}, {"12fG", 3, 1},
        {"0xZZ", -1, 0}, {"0Xff", -1, 1}, {"00", -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsHexStringA(c.text, c.length), c.expected) << c.text;
        std::wstring w(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(IsHexStringW(w.c_str(), c.length), c.expected) << c.text;
    }
}

TEST(HexString, ValuesWrapInTheirWidth) {
    // Reading stops at the first character that is not a digit, so "1g" is 1. Too many digits push
    // the high ones out: "123456789" keeps 0x89 as a byte and 0x23456789 in 32 bits, and the
    // 17-digit text loses its leading 1 in 64 bits.
    struct Case { const char* text; int length; uint64_t byte, u32, u64; } cases[] = {
        {"0x1A", -1, 0x1A, 0x1A, 0x1A},
        {"1g", -1, 1, 1, 1},
        {"0x", -1, 0, 0, 0},
        {"0x123", -1, 0x23, 0x123, 0x123},
        {"123456789", -1, 0x89, 0x23456789, 0x123456789},
        {"0", 1, 0, 0, 0},
        {"0x1A", 1, 0, 0, 0},      // length 1: no prefix, "0"
        {"ffff", 2, 0xFF, 0xFF, 0xFF},
        {"0X12345678901234567", -1, 0x67, 0x01234567, 0x2345678901234567},
    };
    for (const Case& c : cases) {
        std::wstring w(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(HexStringToByteA(c.text, c.length), c.byte) << c.text;
        EXPECT_EQ(HexStringToByteW(w.c_str(), c.length), c.byte) << c.text;
        EXPECT_EQ(HexStringToUint32A(c.text, c.length), c.u32) << c.text;
        EXPECT_EQ(HexStringToUint32W(w.c_str(), c.length), c.u32) << c.text;
        EXPECT_EQ(HexStringToUint64A(c.text, c.length), c.u64) << c.text;
        EXPECT_EQ(HexStringToUint64W(w.c_str(), c.length), c.u64) << c.text;
    }
}

TEST(HexString, TextToBytes) {
    // Characters are taken in pairs after a leading prefix, and a pair stops at its first bad
    // character: "1g" gives 0x01, "g1" gives 0x00. An "0x" further in is an ordinary pair worth
    // 0x00, and the odd last digit of "abc" is dropped.
    struct Case { const char* text; int length; std::vector<uint8_t> bytes; } cases[] = {
        {"0x0A0b", -1, {0x0A, 0x0B}},
        {"120x34", -1, {0x12, 0x00, 0x34}},
        {"abc", -1, {0xAB}},
        {"1gg1", -1, {0x01, 0x00}},
        {"0x", -1, {}},
        {"0x1", 1, {}},       // a prefix cut by the length: no byte at all
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        CBaseBuffer buffer;
        // Old contents show whether the call replaces the buffer or adds to it, above all in the
        // rows that expect no bytes.
        buffer.SetBuffer("zz", 2);
        HexStringToBufferA(c.text, c.length, &buffer);
        EXPECT_EQ(BufferBytes(buffer), c.bytes) << c.text;

        std::wstring w(c.text, c.text + std::char_traits<char>::length(c.text));
        CBaseBuffer wideBuffer;
        HexStringToBufferW(w.c_str(), c.length, &wideBuffer);
        EXPECT_EQ(BufferBytes(wideBuffer), c.bytes) << c.text;

        CBaseStringA s("old");
        HexStringToStringA(c.text, c.length, &s);
        // Compared by length, because a result such as 12 00 34 has a zero inside it.
        EXPECT_EQ(std::string(s.GetString(), s.GetLength()), std::string(c.bytes.begin(), c.bytes.end()));
        CBaseStringA ws("old");
        HexStringToStringW(w.c_str(), c.length, &ws);
        EXPECT_EQ(std::string(ws.GetString(), ws.GetLength()), std::string(c.bytes.begin(), c.bytes.end()));
    }
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // This call does not skip a prefix: "0x" is the first pair and gives 0x00, then "12" gives
    // 0x12. Two bytes are written and the third stays as it was.
    StringFromHexA("0x12", 4, out);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x12);
    EXPECT_EQ(out[2], 0xEE);
    uint8_t untouched[2] = {0xEE, 0xEE};
    // With an odd length nothing is written, not even the first pair, unlike the buffer call,
    // which drops the last digit.
    StringFromHexA("0x1", 3, untouched);
    EXPECT_EQ(untouched[0], 0xEE);
}

TEST(HexString, BytesToText) {
    // The '#' shows that two digits are written with no terminator after them; the return value is
    // the first digit.
    char two[3] = {0, 0, '#'};
    EXPECT_EQ(ByteToHexA(0xA5, two), 'a');
    EXPECT_EQ(std::string(two, 3), "a5#");
    wchar_t wide[2];
    EXPECT_EQ(ByteToHexW(0x0F, wide), L'0');
    EXPECT_EQ(wide[1], L'f');

    const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF};
    CBaseStringA a("old");
    BufferToHexStringA(bytes, 4, &a);
    EXPECT_STREQ(a.GetString(), "007f80ff");
    CBaseStringW w(L"old");
    BufferToHexStringW(bytes, 4, &w);
    EXPECT_STREQ(w.GetString(), L"007f80ff");
    // A count of zero empties the output, while null bytes further down leave it alone.
    BufferToHexStringA(bytes, 0, &a);
    EXPECT_STREQ(a.GetString(), "");
    a.Set("kept");
    BufferToHexStringA(nullptr, 4, &a);  // null bytes: out untouched
    EXPECT_STREQ(a.GetString(), "kept");
}

TEST(HexString, AgreesWithXxd) {
    std::mt19937 rng(11);
    std::vector<uint8_t> bytes(3000);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    std::string path = testing::TempDir() + "hexstring_xxd.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    FILE* pipe = popen(("xxd -p '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    // xxd breaks its output into lines, so the newlines are dropped. The variable is an int so
    // that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        if (c != '\n') expected += static_cast<char>(c);
    // pclose gives the exit status, so a missing or failing xxd stops the test here instead of
    // showing up as a wrong conversion.
    ASSERT_EQ(pclose(pipe), 0);
    std::remove(path.c_str());

    CBaseStringA text;
    BufferToHexStringA(bytes.data(), static_cast<int>(bytes.size()), &text);
    EXPECT_EQ(std::string(text.GetString()), expected);
    CBaseBuffer back;
    // Feeds the text from xxd back in, so the reverse direction is checked against outside output
    // too.
    HexStringToBufferA(expected.c_str(), -1, &back);
    EXPECT_EQ(BufferBytes(back), bytes);
}
