/*
 * Checks two parsers of comma-separated integers with tables of texts. They treat empty fields
 * differently: the list parser reads a leading one as 0, the rectangle parser skips it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/base/SmallParsers.h"

TEST(SmallParsers, IntValues) {
    // The count is the room in the output, so further numbers are dropped. Text that is no number
    // gives 0, and a value too large stops at the int maximum.
    struct Case { const char* text; int count; std::vector<int> values; } cases[] = {
        {"1,2,3", 8, {1, 2, 3}},
        {"1,2,", 8, {1, 2}},
        {"", 8, {}},
        {"1,2,3", 2, {1, 2}},
        {",7", 8, {0, 7}},
        {" -4, +5,x", 8, {-4, 5, 0}},
        {"99999999999", 8, {2147483647}},
    };
    for (const Case& c : cases) {
        int values[8] = {};
        const int n = ParseIntValues(c.text, values, c.count);
        EXPECT_EQ(std::vector<int>(values, values + n), c.values) << c.text;
    }
    int v[1];
    EXPECT_EQ(ParseIntValues("1", v, 0), 0);
    EXPECT_EQ(ParseIntValues(nullptr, v, 1), 0);
    EXPECT_EQ(ParseIntValues("1", nullptr, 1), 0);
}

TEST(SmallParsers, Rect) {
    // The text holds x, y, width and height, the result holds edges: "10,20,30,40" gives right 10
    // + 30 = 40 and bottom 20 + 40 = 60.
    struct Case { const char* text; int result; RECT rect; } cases[] = {
        {"10,20,30,40", 1, {10, 20, 40, 60}},
        {"10,20,30", 0, {0, 0, 0, 0}},
        {"10,,20,30,40", 1, {10, 20, 40, 60}},   // empty tokens are skipped
        {"1,2,3,4,5", 1, {1, 2, 4, 6}},
        {"-5,-5,10,10", 1, {-5, -5, 5, 5}},
        {"0000000000000000000000000001,2,3,4", 0, {0, 0, 0, 0}},  // only 31 characters are read
    };
    for (const Case& c : cases) {
        // Starting from nines shows that a failed parse sets the rectangle to zero.
        RECT r = {9, 9, 9, 9};
        EXPECT_EQ(ParseRectFromString(c.text, &r), c.result) << c.text;
        EXPECT_EQ(r.left, c.rect.left) << c.text;
        EXPECT_EQ(r.top, c.rect.top) << c.text;
        EXPECT_EQ(r.right, c.rect.right) << c.text;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.text;
    }
    RECT r;
    EXPECT_EQ(ParseRectFromString(nullptr, &r), 0);
    EXPECT_EQ(ParseRectFromString("1,2,3,4", nullptr), 0);
}
