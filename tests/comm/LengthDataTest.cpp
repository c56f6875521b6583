/*
 * Checks that CreateLengthData writes a length as decimal digits, a zero byte and then the
 * payload, and that ParseLengthData reads back both the digit count and the value.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/CBaseBuffer.h"
#include "common/comm/LengthData.h"

namespace {

TEST(LengthDataTest, RoundTrip) {
    struct Case {
        int length;
        int textLength;
    } cases[] = {{5, 1}, {12345, 5}, {1, 1}, {100, 3}};
    for (const Case& c : cases) {
        const std::string payload(static_cast<size_t>(c.length), 'q');
        CBaseBuffer buffer;
        CreateLengthData(&buffer, payload.data(), c.length);
        // For 12345 that is 5 digits, the zero byte and 12345 payload bytes, 12351 in all.
        ASSERT_EQ(buffer.GetAvailSize(), static_cast<uint32_t>(c.textLength + 1 + c.length));
        int textLength = -1;
        int value = -1;
        ParseLengthData(reinterpret_cast<const char*>(buffer.GetBuffer()), static_cast<int>(buffer.GetAvailSize()),
                        &textLength, &value);
        EXPECT_EQ(textLength, c.textLength);
        EXPECT_EQ(value, c.length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetBuffer()) + textLength + 1, c.length), payload);
    }
}

// A negative length is written as 0, with no payload after the terminator.
TEST(LengthDataTest, NegativeLengthWritesNoBytes) {
    CBaseBuffer buffer;
    CreateLengthData(&buffer, "abc", -3);
    ASSERT_EQ(buffer.GetAvailSize(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), 2), std::string("0\0", 2));
}

TEST(LengthDataTest, ParseWithoutTerminatorGivesZero) {
    int textLength = -1;
    int value = -1;
    ParseLengthData("123", 3, &textLength, &value);
    EXPECT_EQ(textLength, 0);
    EXPECT_EQ(value, 0);
    // Eleven digits and an explicit zero byte make 12; the value does not fit an int and is held
    // at its maximum.
    ParseLengthData("99999999999\0", 12, &textLength, &value);
    EXPECT_EQ(textLength, 11);
    EXPECT_EQ(value, 2147483647);
}

}  // namespace
