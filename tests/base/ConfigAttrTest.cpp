/*
 * Checks reading and changing values in a text of records divided by a separator that the caller
 * chooses. The key includes its own ending, such as "b=", and matches only at the very start of a
 * record, with case respected; the value is the rest of that record.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/CBaseStringA.h"
#include "common/base/ConfigAttr.h"

namespace {
// Runs one change on a fresh text and returns the result, so each check below is independent.
std::string Set(const char* text, const char* key, const char* value) {
    CBaseStringA config(text);
    SetAttrValueToConfig(&config, "\r\n", key, value);
    return config.GetString();
}
}  // namespace

TEST(GetAttrValueFromConfig, FirstRecordThatBeginsWithTheKey) {
    CBaseStringA config("a=1\r\nb=2\r\nb=3");
    CBaseStringA value("untouched");
    EXPECT_EQ(GetAttrValueFromConfig(&config, "\r\n", "b=", &value), 1);
    EXPECT_STREQ(value.GetString(), "2");
    // Reset to a marker, since a failed lookup must leave the caller's value as it was.
    value.Set("untouched");
    EXPECT_EQ(GetAttrValueFromConfig(&config, "\r\n", "c=", &value), 0);
    EXPECT_STREQ(value.GetString(), "untouched");

    CBaseStringA blank("a=1\r\n b=2");
    EXPECT_EQ(GetAttrValueFromConfig(&blank, "\r\n", "b=", &value), 0);  // leading blank: no match
    CBaseStringA inside("xb=9\r\nB=8");
    EXPECT_EQ(GetAttrValueFromConfig(&inside, "\r\n", "b=", &value), 0);  // not at the start; case matters
    CBaseStringA emptyValue("k=\r\nz=1");
    // An empty value still counts as found: the result is 1 and the old content is replaced by an
    // empty text.
    EXPECT_EQ(GetAttrValueFromConfig(&emptyValue, "\r\n", "k=", &value), 1);
    EXPECT_STREQ(value.GetString(), "");
    CBaseStringA semi("p:1;q:2");
    EXPECT_EQ(GetAttrValueFromConfig(&semi, ";", "q:", &value), 1);
    EXPECT_STREQ(value.GetString(), "2");

    EXPECT_EQ(GetAttrValueFromConfig(nullptr, "\r\n", "b=", &value), 0);
    EXPECT_EQ(GetAttrValueFromConfig(&config, nullptr, "b=", &value), 0);
    EXPECT_EQ(GetAttrValueFromConfig(&config, "\r\n", nullptr, &value), 0);
    EXPECT_EQ(GetAttrValueFromConfig(&config, "\r\n", "b=", nullptr), 0);
}

TEST(SetAttrValueToConfig, AppendsAMissingKey) {
    EXPECT_EQ(Set("a=1\r\nb=2", "c=", "3"), "a=1\r\nb=2\r\nc=3");
    // Even an empty text gets the separator before its first record.
    EXPECT_EQ(Set("", "c=", "3"), "\r\nc=3");
    EXPECT_EQ(Set("a=1\r\n", "c=", "3"), "a=1\r\n\r\nc=3");  // separator first, always
}

TEST(SetAttrValueToConfig, ChangesOnlyTheFoundRecord) {
    EXPECT_EQ(Set("a=1\r\nb=2", "b=", "5"), "a=1\r\nb=5");
    EXPECT_EQ(Set("b=2\r\nxb=2", "b=", "5"), "b=5\r\nxb=2");
    // The second record also begins with "b=2". Replacing that text wherever it occurs would turn
    // it into "b=53", so the change must be made at the found record's position.
    EXPECT_EQ(Set("b=2\r\nb=23", "b=", "5"), "b=5\r\nb=23");
    EXPECT_EQ(Set("a=B=2\r\nb=2", "b=", "7"), "a=B=2\r\nb=7");  // no case-blind match elsewhere
    EXPECT_EQ(Set("b=\r\nc=1", "b=", "new"), "b=new\r\nc=1");
    // An empty value keeps the key; the record is not removed.
    EXPECT_EQ(Set("b=long value", "b=", ""), "b=");

    CBaseStringA config("a=1");
    // A null config, key or value makes the call do nothing.
    SetAttrValueToConfig(&config, "\r\n", nullptr, "x");
    SetAttrValueToConfig(&config, "\r\n", "a=", nullptr);
    SetAttrValueToConfig(nullptr, "\r\n", "a=", "x");
    EXPECT_STREQ(config.GetString(), "a=1");
}
