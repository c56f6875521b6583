/*
 * Checks the conversion between number texts and raw array elements, where a type index from 0 to
 * 10 selects the element's size and format. Single values go through Parse, which returns the
 * stored bytes as an unsigned number so that signed, unsigned and wrapped results fit one table.
 * Further tests cover lists in both directions, the independence from the locale and the promise
 * to read no more than the given length.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/DigitalValue.h"

namespace {
// Element bytes of one parse, as a little-endian unsigned value.
uint64_t Parse(const char* text, int length, unsigned type) {
    unsigned char dest[8];
    // The fill makes an element byte that the conversion fails to write show up as 0xCC in the
    // result.
    std::memset(dest, 0xCC, sizeof(dest));
    DigtalStringToValue(text, length, dest, type);
    uint64_t v = 0;
    // Only the element's own bytes are copied and the upper ones stay zero, so -1 in a one-byte
    // type reads as 0xFF and not as a sign-extended value.
    std::memcpy(&v, dest, static_cast<size_t>(gDigitalTypeSize[type]));
    return v;
}

// Switches LC_NUMERIC to a locale with a decimal comma for the scope, when the machine has one.
class CommaLocale {
public:
    CommaLocale() {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        // The name is copied at once, because the next setlocale call may overwrite the string
        // that this pointer refers to.
        mOld = current != nullptr ? current : "C";
        mActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // Restoring in the destructor also covers a test that returns early, so later tests don't run
    // with the comma locale.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, mOld.c_str()); }
    bool Active() const { return mActive; }

private:
    std::string mOld;
    bool mActive = false;
};
}  // namespace

TEST(DigitalValue, TypeSizes) {
    const int expected[11] = {1, 1, 4, 2, 2, 4, 4, 8, 8, 4, 8};
    for (int t = 0; t < 11; ++t) EXPECT_EQ(gDigitalTypeSize[t], expected[t]) << t;
}

TEST(DigitalValue, IntegerTexts) {
    // stored holds the element's bits after narrowing. 300 is 0x12C, so a one-byte element keeps
    // 0x2C. The 17 hex digits in the type 8 row lose their leading 1, since 64 bits hold 16
    // digits.
    struct Case { const char* text; int length; unsigned type; uint64_t stored; } cases[] = {
        {"0x1FF", -1, 0, 0xFF},
        {"300", -1, 0, 0x2C},
        {"-1", -1, 1, 0xFF},
        {"-1", -1, 6, 0xFFFFFFFF},
        {"4294967295", -1, 6, 0xFFFFFFFF},
        {"5000000000", -1, 7, 5000000000ull},
        {"18446744073709551615", -1, 8, 0xFFFFFFFFFFFFFFFFull},
        {"-5", -1, 7, static_cast<uint64_t>(-5)},
        {"", 0, 5, 0},
        {"123", 0, 5, 0},
        {"  +42xyz", -1, 5, 42},
        {"99999999999", -1, 5, 0x7FFFFFFF},   // beyond int: clamped, never undefined
        {"-99999999999", -1, 2, 0x80000000},
        {"70000", -1, 3, 70000 & 0xFFFF},
        {"0x0x1F", -1, 5, 0x1F},              // a second prefix right after the first is skipped
        {"0x", -1, 5, 0},
        {"0xFFFFFFFFF", -1, 6, 0xFFFFFFFF},   // hex wraps in the element width
        {"0x123456789ABCDEF01", -1, 8, 0x23456789ABCDEF01ull},
        {"0X7fff", -1, 4, 0x7FFF},
        {"10x5", -1, 5, 10},                  // the prefix counts only at the start
        {"12345", 2, 5, 12},                  // only the given characters are read
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text, c.length, c.type), c.stored) << c.text << " type " << c.type;
}

TEST(DigitalValue, RealTextsIgnoreTheLocale) {
    // Under a decimal comma, a parser that follows the locale would stop at the point and read
    // "1.5" as 1.
    CommaLocale comma;
    float f = 0;
    DigtalStringToValue("1.5", -1, &f, 9);
    EXPECT_EQ(f, 1.5f);
    double d = 0;
    DigtalStringToValue("-2.25e3", -1, &d, 10);
    EXPECT_EQ(d, -2250.0);
    DigtalStringToValue("", 0, &d, 10);
    EXPECT_EQ(d, 0.0);
    DigtalStringToValue("3.75", 2, &d, 10);  // "3."
    EXPECT_EQ(d, 3.0);
    double untouched = 7;
    // Type 11 is one past the last valid index, so the destination must keep its value.
    DigtalStringToValue("1", -1, &untouched, 11);
    EXPECT_EQ(untouched, 7.0);

    CBaseStringA out;
    const double values[] = {1.5, -0.25};
    AppendDigitalArrayValue(&out, ";", 10, values, 2);
    EXPECT_STREQ(out.GetString(), "1.500000;-0.250000");
    // The skip comes last on purpose: the checks above run on each machine, and the skip only
    // reports that they ran without a decimal comma.
    if (!comma.Active()) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
}

TEST(DigitalValue, ConversionStopsAtTheGivenLength) {
    // A heap text without terminator: reading one byte past it is caught by AddressSanitizer.
    const char digits[] = "123456789012";
    for (unsigned type : {2u, 6u, 7u, 8u, 9u, 10u}) {
        std::vector<char> heap(digits, digits + 12);
        unsigned char dest[8] = {};
        DigtalStringToValue(heap.data(), 12, dest, type);
        // More digits follow the third one, so the length alone has to end the number. The value
        // is compared for type 7 only; the other types just exercise the reads.
        DigtalStringToValue(heap.data(), 3, dest, type);
        if (type == 7) {
            int64_t v;
            std::memcpy(&v, dest, 8);
            EXPECT_EQ(v, 123);
        }
    }
}

TEST(DigitalValue, NumberLists) {
    struct Case { const char* text; int skipEmpty, maxCount, count; std::vector<int32_t> values; } cases[] = {
        {"1,2;;3", 0, 8, 4, {1, 2, 0, 3}},
        {"1,2;;3", 1, 8, 3, {1, 2, 3}},
        {"1,2;;3", 0, 2, 2, {1, 2}},      // the second piece "2;;3" reads as 2
        {"1,2;;3", 0, 0, 4, {1, 2, 0, 3}},
        {",5", 0, 0, 2, {0, 5}},
        {"5,", 0, 0, 1, {5}},
        {"0x10;-7", 0, 0, 2, {16, -7}},
        {"", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        int32_t values[8];
        // The known fill lets the check of values[c.count] prove that nothing is written behind
        // the last element. The largest count is 4, so that index stays inside the array.
        std::fill(values, values + 8, 0x5A5A5A5A);
        EXPECT_EQ(ParseDigitalArrayValue(c.text, -1, ",;", 2, c.skipEmpty, 5, values, c.maxCount), c.count) << c.text;
        EXPECT_EQ(std::vector<int32_t>(values, values + c.count), c.values) << c.text;
        EXPECT_EQ(values[c.count], 0x5A5A5A5A) << c.text;
        // Without an output array the call only counts, and it must give the same count, so a
        // caller can ask for the size first.
        EXPECT_EQ(ParseDigitalArrayValue(c.text, -1, ",;", 2, c.skipEmpty, 5, nullptr, c.maxCount), c.count);
    }
    EXPECT_EQ(ParseDigitalArrayValue(nullptr, -1, ",", 1, 0, 5, nullptr, 0), 0);
    EXPECT_EQ(ParseDigitalArrayValue("1,2", 0, ",", 1, 0, 5, nullptr, 0), 0);
    // The length 3 covers "1,2", so the third number is not seen.
    EXPECT_EQ(ParseDigitalArrayValue("1,2,3", 3, ",", 1, 0, 5, nullptr, 0), 2);

    uint16_t shorts[3];
    EXPECT_EQ(ParseDigitalArrayValue("65535 1 0x1234", -1, " ", 1, 1, 4, shorts, 0), 3);
    EXPECT_EQ(shorts[0], 65535);
    EXPECT_EQ(shorts[2], 0x1234);
    double reals[2];
    EXPECT_EQ(ParseDigitalArrayValue("0.5,1e-3", -1, ",", 1, 0, 10, reals, 0), 2);
    // The exact comparison demands the same double that the compiler makes from the literal, not
    // just a close one.
    EXPECT_EQ(reals[1], 1e-3);
}

TEST(DigitalValue, AppendFormatsEveryType) {
    // The elements are given as raw bytes, so the same bits can be formatted under a signed and an
    // unsigned type: 200 prints as 200 for type 0 and as 200 - 256 = -56 for type 1.
    struct Case { int type; std::vector<uint8_t> bytes; int count; const char* text; } cases[] = {
        {0, {200, 1}, 2, "200, 1"},
        {1, {200, 1}, 2, "-56, 1"},
        {3, {0xFF, 0xFF}, 1, "-1"},
        {4, {0xFF, 0xFF}, 1, "65535"},
        {2, {0xFF, 0xFF, 0xFF, 0xFF}, 1, "-1"},
        {6, {0xFF, 0xFF, 0xFF, 0xFF}, 1, "4294967295"},
        {7, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, "-1"},
        {8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, "18446744073709551615"},
    };
    for (const Case& c : cases) {
        // The text starts non-empty to show that the function appends and puts no separator before
        // the first value.
        CBaseStringA out("x=");
        AppendDigitalArrayValue(&out, ", ", c.type, c.bytes.data(), c.count);
        EXPECT_EQ(std::string(out.GetString()), std::string("x=") + c.text) << c.type;
    }
    const float f[] = {0.1f};
    CBaseStringA out;
    AppendDigitalArrayValue(&out, ",", 9, f, 1);
    EXPECT_STREQ(out.GetString(), "0.100000");
    // Neither an unknown type nor a count of zero may change the text.
    AppendDigitalArrayValue(&out, ",", 11, f, 1);
    AppendDigitalArrayValue(&out, ",", 9, f, 0);
    EXPECT_STREQ(out.GetString(), "0.100000");
}

TEST(DigitalValue, ListsRoundTripThroughText) {
    // INT64_MIN is the hard case: its digits without the sign exceed INT64_MAX, so a parser that
    // negates at the end would overflow.
    const int64_t values[] = {0, -1, INT64_MIN, INT64_MAX, 1234567890123};
    CBaseStringA text;
    AppendDigitalArrayValue(&text, ",", 7, values, 5);
    int64_t back[5];
    ASSERT_EQ(ParseDigitalArrayValue(text.GetString(), -1, ",", 1, 0, 7, back, 0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], values[i]);
}
