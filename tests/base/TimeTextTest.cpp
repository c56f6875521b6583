/*
 * Checks the time parsers by feeding them literal texts and comparing the milliseconds or
 * SYSTEMTIME fields they yield. The two millisecond parsers take a text with a length and are
 * driven from tables, then from heap copies that end at the last character. The calendar parsers
 * take a terminated text and return how many fields they filled, so those checks look at both the
 * count and the fields left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/base/TimeText.h"

TEST(TimeText, HoursMinutesSeconds) {
    struct Case { const char* text; int length; int ms; } cases[] = {
        {"01:02:03,5", 10, 3723500},
        {"01:02:03,45", 11, 3723450},
        {"01:02:03.456", 12, 3723456},
        {"01:02:03.1234", 13, 0},
        {"01:02:03,", 9, 0},         // a separator without digits
        {"01:02", 5, 0},
        {"01:02:03", 8, 3723000},
        {"01:02:03,5", 8, 3723000},  // the fraction lies beyond the length
        {"10:00:00", -1, 36000000},
    };
    // For "01:02:03,5" the sum is 3600000 + 120000 + 3000 + 500 = 3723500, so a single fraction
    // digit counts as tenths. Rejected texts give 0.
    for (const Case& c : cases) EXPECT_EQ(TimeStringToInt_HMS(c.text, c.length), c.ms) << c.text;
}

TEST(TimeText, MinutesSeconds) {
    struct Case { const char* text; int length; int ms; } cases[] = {
        {"02:03.45", 8, 123450},
        {"02:03,4", 7, 123400},
        {"02:03", 5, 123000},
        {"0203", 4, 0},
        {"02:03.4567", 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeStringToInt_MS(c.text, c.length), c.ms) << c.text;
}

TEST(TimeText, ReadsOnlyTheGivenLength) {
    // Heap texts without terminator: a read past them is caught by AddressSanitizer.
    const char* texts[] = {"01:02:03,456", "12345678"};
    for (const char* t : texts) {
        std::vector<char> heap(t, t + std::strlen(t));
        TimeStringToInt_HMS(heap.data(), static_cast<int>(heap.size()));
        TimeStringToInt_MS(heap.data(), static_cast<int>(heap.size()));
    }
    std::vector<char> heap = {'0', '1', ':', '0', '2', ':', '0', '3', ',', '4'};
    EXPECT_EQ(TimeStringToInt_HMS(heap.data(), 10), 3723400);
}

TEST(TimeText, SystemTime) {
    SYSTEMTIME t;
    // The 0xEE fill makes untouched fields visible: wDayOfWeek and wMilliseconds must still read
    // 0xEEEE after the parse.
    std::memset(&t, 0xEE, sizeof(t));
    EXPECT_EQ(StringToSystemTimeA("2024/03/05 07:08:09", &t), 6);
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 5);
    EXPECT_EQ(t.wHour, 7);
    EXPECT_EQ(t.wMinute, 8);
    EXPECT_EQ(t.wSecond, 9);
    EXPECT_EQ(t.wDayOfWeek, 0xEEEE);
    EXPECT_EQ(t.wMilliseconds, 0xEEEE);

    SYSTEMTIME d;
    std::memset(&d, 0, sizeof(d));
    EXPECT_EQ(StringToSystemTimeW(L"2024/03/05", &d), 3);
    EXPECT_EQ(d.wDay, 5);
    EXPECT_EQ(d.wHour, 0);
    EXPECT_EQ(StringToSystemTimeA("", &d), 0);
    EXPECT_EQ(StringToSystemTimeA("x", &d), 0);
    EXPECT_EQ(StringToSystemTimeA(nullptr, &d), 0);
}
