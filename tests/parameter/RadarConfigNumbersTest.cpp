/*
 * Pins down how configuration numbers are read, with tables of input text and expected value for
 * integers and floats, and checks that the locale scope switches to a decimal point and afterwards
 * gives the caller's locale back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <string>

#include "dataprocess/parameter/RadarConfigNumbers_internal.h"

namespace {

TEST(RadarConfigNumbers, Decimal) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"-17x", -17},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"0x10", 0},
        {"12.9", 12},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(RadarConfig_ReadDecimal(c.text), c.value) << c.text;
}

// A float out of range gives 0.0 in both directions, whereas ReadDecimal clamps: 99999999999
// becomes INT_MAX.
TEST(RadarConfigNumbers, FloatIsDecimalOnly) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},    {"-2.5e3", -2500.0}, {"+.5", 0.5},   {"3.", 3.0},    {"2.4012e+10", 2.4012e10},
        {"7e", 7.0},     {"7e+", 7.0},        {"1.5,2", 1.5}, {".", 0.0},     {"", 0.0},
        {"inf", 0.0},    {"-infinity", 0.0},  {"nan", 0.0},   {"0x1p3", 0.0}, {"1e999", 0.0},
        {"-1e999", 0.0}, {"1e-999", 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(RadarConfig_ReadFloat(c.text), c.value) << c.text;
}

TEST(RadarConfigNumbers, CLocaleScopeRestoresTheCallersLocale) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    char text[32];
    {
        // The scope lives in its own block because its destructor must run before the next
        // snprintf, which expects the German comma again.
        const CRadarConfigCLocale scope;
        std::snprintf(text, sizeof text, "%.2f", 1.5);
        EXPECT_STREQ(text, "1.50");
    }
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1,50");
    std::setlocale(LC_ALL, "C");
}

}  // namespace
