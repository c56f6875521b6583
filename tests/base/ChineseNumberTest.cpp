/*
 * Checks the conversion of integers to Chinese numerals: the wording, the handling of the output
 * size, and the narrow form, which must be the wide text in GBK. Python's codec serves as the
 * independent reference for the last.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/ChineseNumber.h"
#include "common/platform/text_convert.h"
#include "tests/support/PeerRun.h"

namespace {
// Forty characters are ample: the text for 2147483647 has 19, or 38 bytes in GBK.
std::string Wide(int value) {
    wchar_t out[40];
    ConvertNumberToChineseNumberW(value, out, 40);
    std::string utf8;
    WideToUtf8(out, std::wcslen(out), utf8);
    return utf8;
}

std::string Narrow(int value) {
    char out[80];
    ConvertNumberToChineseNumberA(value, out, 80);
    return out;
}

// Hex keeps the bytes plain ASCII inside the Python script and in its output.
std::string Hex(const std::string& bytes) {
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) h += d[c >> 4], h += d[c & 15];
    return h;
}
}  // namespace

TEST(ChineseNumber, WideTexts) {
    // A leading ten drops its one (15 is 十五), but after a higher digit it stays (110 is 一百一十). A
    // run of zeros between digits gives a single 零, as in 1001, and trailing zeros give none.
    // Groups of four digits are read on their own and followed by 万 or 亿.
    struct Case { int value; const char* text; } cases[] = {
        {0, "零"}, {10, "十"}, {15, "十五"}, {20, "二十"}, {101, "一百零一"}, {110, "一百一十"},
        {1001, "一千零一"}, {12345, "一万二千三百四十五"}, {100, "一百"},
        {100000, "十万"}, {1000000, "一百万"}, {10500000, "一千零五十万"}, {100000001, "一亿零一"},
        {1000000000, "十亿"}, {2147483647, "二十一亿四千七百四十八万三千六百四十七"},
        {1000010, "一百万零一十"}, {10010, "一万零一十"}, {110000, "十一万"}, {1010000, "一百零一万"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wide(c.value), c.text) << c.value;
    // Negative numbers have no text.
    EXPECT_EQ(Wide(-5), "");
}

TEST(ChineseNumber, OutputRoom) {
    wchar_t out[4] = {L'#', L'#', L'#', L'#'};
    // The return value is the length needed without the terminator, whether or not it fits. 15
    // needs two characters, so a room of 3 is enough and 2 is not; a null output just asks for the
    // length. In the narrow form each character takes two bytes, hence 4 and a room of 5.
    EXPECT_EQ(ConvertNumberToChineseNumberW(12345, out, 4), 9);
    EXPECT_EQ(out[0], 0);  // too small: an empty text, never a cut number
    EXPECT_EQ(ConvertNumberToChineseNumberW(15, out, 3), 2);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(ConvertNumberToChineseNumberW(15, out, 2), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ConvertNumberToChineseNumberW(15, nullptr, 0), 2);
    char narrow[5];
    EXPECT_EQ(ConvertNumberToChineseNumberA(15, narrow, 5), 4);
    EXPECT_EQ(std::string(narrow), "\xCA\xAE\xCE\xE5");
    EXPECT_EQ(ConvertNumberToChineseNumberA(15, narrow, 4), 4);
    EXPECT_EQ(narrow[0], 0);
}

TEST(ChineseNumber, NarrowIsTheWideTextInGbk) {
    std::mt19937 rng(17);
    std::vector<int> values = {0, 1, 10, 101, 110, 100000, 2147483647};
    // The shift by 1 to 31 keeps the value within a non-negative int and spreads the samples over
    // short and long numbers.
    for (int i = 0; i < 400; ++i) values.push_back(static_cast<int>(rng() >> (1 + rng() % 31)));
    std::ostringstream script;
    script << "import sys\n";
    // One output line for each value, in the order in which the loop below reads them.
    for (int v : values) script << "print(" << "bytes.fromhex('" << Hex(Wide(v)) << "').decode('utf-8').encode('gbk').hex())\n";
    std::istringstream expected(zolt_test::RunPythonPeer(script.str(), "chinese_gbk"));
    for (int v : values) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line)) << v;
        EXPECT_EQ(Hex(Narrow(v)), line) << v;
    }
}
