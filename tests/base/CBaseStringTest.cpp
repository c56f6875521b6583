/*
 * Tests the narrow and wide string classes together with the formatting and search helpers beside
 * them. Narrow text is UTF-8, and the two classes convert into each other when built, appended to,
 * compared or formatted. The cases fix the capacity rule, what null, empty and negative arguments
 * do, and what happens when a string is given a part of its own memory. In the calls that take a
 * length, -1 means the whole text.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/CBaseStringA.h"
#include "common/base/CBaseStringW.h"
#include "common/base/FormatString.h"
#include "common/base/StringFunctions.h"
#include "common/base/string_core_internal.h"

namespace {

// Four characters of three bytes each, so the narrow length is 12 and the wide length 4.
const char kChinese[] = "\xe9\x9b\xb7\xe8\xbe\xbe\xe6\xb5\x8b\xe8\xaf\x95";  // 雷达测试
const wchar_t kChineseW[] = L"\u96f7\u8fbe\u6d4b\u8bd5";

TEST(CBaseStringA, NewStringReadsEmptyNotNull) {
    CBaseStringA s;
    // Capacity 0 means that no memory is held, yet callers still get a readable empty text.
    ASSERT_NE(s.GetString(), nullptr);
    EXPECT_STREQ(s.GetString(), "");
    EXPECT_EQ(s.GetCapability(), 0);
    CBaseStringW w;
    ASSERT_NE(w.GetString(), nullptr);
    EXPECT_STREQ(w.GetString(), L"");
}

// The capacity is the smallest power of two above the length, which leaves room for the
// terminator: length 3 gives 4, but length 4 already gives 8. Trunk shrinks by the same rule, so
// 100 characters cut to 10 go from 128 to 16.
TEST(CBaseStringA, CapacityDoublesAndHalvesByTheRule) {
    CBaseStringA s;
    s.Append('x');
    EXPECT_EQ(s.GetCapability(), 2);

    CBaseStringA three;
    three.Append("abc", 3);
    EXPECT_EQ(three.GetCapability(), 4);
    CBaseStringA four;
    four.Append("abcd", 4);
    EXPECT_EQ(four.GetCapability(), 8);

    CBaseStringA five("hello");
    EXPECT_EQ(five.GetCapability(), 8);

    CBaseStringA hundred(std::string(100, 'a').c_str());
    EXPECT_EQ(hundred.GetCapability(), 128);
    hundred.Trunk(10);
    EXPECT_EQ(hundred.GetCapability(), 16);
    EXPECT_STREQ(hundred.GetString(), "aaaaaaaaaa");
    hundred.Trunk(0);
    EXPECT_EQ(hundred.GetCapability(), 1);
    EXPECT_EQ(hundred.IsDigit(), 1);  // memory holding an empty text
}

TEST(CBaseStringA, GrowthPastTwoToTheThirtyIsRefused) {
    // The next doubling after 2^30 would not fit a signed int, so the request is answered with -1;
    // reaching 2^30 itself is still allowed.
    EXPECT_EQ(string_core::IncreaseCapability(1 << 30, (1 << 30) + 1), -1);
    EXPECT_EQ(string_core::IncreaseCapability(1 << 29, 1 << 30), 1 << 30);
    EXPECT_EQ(string_core::DecreaseCapability(128, 0), 0);
}

TEST(CBaseStringA, SetSkipsEqualTextAndHandlesItsOwnMemory) {
    CBaseStringA s("abc");
    s.Set("ABC");
    EXPECT_STREQ(s.GetString(), "ABC");
    const char* before = s.GetString();
    // Setting equal text must leave the memory where it is, so pointers taken earlier stay valid.
    // A difference in case alone counts as different text.
    s.Set("ABC");
    EXPECT_EQ(s.GetString(), before);

    CBaseStringA half("0123456789");
    // The source lies in the string's own memory, so it must not be freed or overwritten before it
    // has been copied.
    half.Set(half.GetString() + 5, -1);
    EXPECT_STREQ(half.GetString(), "56789");
    half.Append(half.GetString(), 3);
    EXPECT_STREQ(half.GetString(), "56789567");

    // Null empties the string and gives up its memory, unlike Trunk(0), which keeps a capacity of
    // 1.
    half.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(half.GetLength(), 0);
    EXPECT_EQ(half.GetCapability(), 0);
}

TEST(CBaseStringA, TrunkEdges) {
    CBaseStringA s("abcdef");
    s.Trunk(10);
    EXPECT_STREQ(s.GetString(), "abcdef");
    s.Trunk(-5);
    EXPECT_STREQ(s.GetString(), "");
}

// Matches are taken from left to right without overlap, so "aaaa" with "aa" replaced gives two
// results, not three. An empty pattern changes nothing.
TEST(CBaseStringA, ReplaceTable) {
    const struct {
        const char* text;
        const char* find;
        int findLen;
        const char* with;
        int ignoreCase;
        const char* expected;
    } cases[] = {
        {"abcabAB", "ab", -1, "x", 0, "xcxAB"},
        {"abcabAB", "ab", -1, "x", 1, "xcxx"},
        {"abcabAB", "", -1, "x", 0, "abcabAB"},
        {"abcabAB", "ab", 0, "x", 0, "abcabAB"},    // a zero length used to loop forever
        {"abcabAB", "abX", 2, "x", 0, "xcxAB"},     // the pattern is the first findLen characters
        {"abcabAB", "ab", 50, "x", 0, "xcxAB"},     // never read past the find text
        {"aaaa", "aa", -1, "b", 0, "bb"},
        {"abc", "zz", -1, "x", 0, "abc"},
        {"a.b.c", ".", -1, "", 0, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find);
        CBaseStringA s(c.text);
        s.Replace(c.find, c.findLen, c.with, -1, c.ignoreCase);
        EXPECT_STREQ(s.GetString(), c.expected);
    }
    CBaseStringW w(L"abcabAB");
    w.Replace(L"ab", -1, L"\u4e2d", -1, 1);
    EXPECT_STREQ(w.GetString(), L"\u4e2dc\u4e2d\u4e2d");
}

// The list is a set of single characters, not a substring. With the last argument 1, "A" removes
// both cases from "aAb"; with 0 it removes only the capital.
TEST(CBaseStringA, RemoveCharList) {
    CBaseStringA s("a b\tc");
    s.RemoveCharList(" \t", -1);
    EXPECT_STREQ(s.GetString(), "abc");
    CBaseStringA t("aAb");
    t.RemoveCharList("A", 1, 1);
    EXPECT_STREQ(t.GetString(), "b");
    CBaseStringA u("aAb");
    u.RemoveCharList("A", 1, 0);
    EXPECT_STREQ(u.GetString(), "ab");
}

TEST(CBaseStringA, EqualAndStartWith) {
    CBaseStringA s("ABC");
    EXPECT_EQ(s.Equal("abc"), 0);
    EXPECT_EQ(s.Equal("abc", -1, 1), 1);
    EXPECT_EQ(s.Equal(&s), 1);
    EXPECT_EQ(s.Equal(static_cast<const CBaseStringA*>(nullptr)), 0);
    EXPECT_EQ(CBaseStringA("a").Equal('A', 1), 1);
    // Comparing with a single character needs a string of exactly that one character; a matching
    // start is not enough.
    EXPECT_EQ(CBaseStringA("ab").Equal('a'), 0);

    CBaseStringA empty;
    EXPECT_EQ(empty.StartWith(""), 1);
    // An empty prefix matches only an empty string, unlike the usual rule that every text starts
    // with the empty one.
    EXPECT_EQ(CBaseStringA("x").StartWith(""), 0);
    EXPECT_EQ(empty.StartWith("a"), 0);
    EXPECT_EQ(CBaseStringA("ab").StartWith("abc"), 0);
    EXPECT_EQ(CBaseStringW(L"abc").StartWith(L"ab"), 1);
    EXPECT_EQ(CBaseStringW(L"abc").StartWith(L"AB", -1, 1), 1);
    // The narrow prefix is compared with wide text, so the widths may be mixed here as well.
    EXPECT_EQ(CBaseStringW(L"abc").StartWith("ab", -1, 0), 1);
}

TEST(CBaseStringA, ChineseRoundTripsThroughBothWidths) {
    CBaseStringW wide(kChinese);
    EXPECT_STREQ(wide.GetString(), kChineseW);
    EXPECT_EQ(wide.GetLength(), 4);
    CBaseStringA narrow(&wide);
    EXPECT_STREQ(narrow.GetString(), kChinese);
    EXPECT_EQ(narrow.GetLength(), 12);
    narrow.Append(L"\u5b8c");
    EXPECT_STREQ(CBaseStringW(narrow).GetString(), L"\u96f7\u8fbe\u6d4b\u8bd5\u5b8c");
    // The appended character makes the text 15 bytes long. Cutting at byte 12 removes exactly that
    // character and restores equality.
    EXPECT_EQ(narrow.Equal(kChineseW, -1), 0);
    narrow.Trunk(12);
    EXPECT_EQ(narrow.Equal(kChineseW, -1), 1);
}

TEST(CBaseStringA, FormatInBothWidths) {
    CBaseStringA s;
    s.Format("%d-%s", 5, "x");
    EXPECT_STREQ(s.GetString(), "5-x");
    // The wide format is converted and added to narrow text, while the wide string below takes a
    // narrow format; each result ends up in the width of its string.
    s.AppendFormat(L"/%ls", kChineseW);
    EXPECT_EQ(std::string(s.GetString()), std::string("5-x/") + kChinese);
    CBaseStringW w;
    w.Format("%s", kChinese);
    EXPECT_STREQ(w.GetString(), kChineseW);
    w.AppendFormat(L"%05d", 42);
    EXPECT_STREQ(w.GetString(), L"\u96f7\u8fbe\u6d4b\u8bd500042");
}

TEST(FormatString, LongTextsComeBackWhole) {
    int length = 0;
    // The caller owns the returned text and must release it with the free function of the same
    // width. The reported length leaves out the terminator.
    char* text = FormatStringA(&length, "%5000d", 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 5000);
    EXPECT_EQ(std::string(text).size(), 5000u);
    FreeFormatStringA(text);

    // The 3000 letters plus the bar give 3001.
    wchar_t* wide = FormatStringW(&length, L"%3000ls|", std::wstring(3000, L'q').c_str());
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(length, 3001);
    FreeFormatStringW(wide);
}

TEST(FormatString, UnconvertibleWideTextEndsInsteadOfGrowingForever) {
    // %ls of a lone surrogate cannot be converted: glibc reports -1 at every size.
    const wchar_t bad[] = {0xD800, 0};
    int length = -1;
    // A loop that took every -1 for a buffer too small would keep enlarging it; here the call must
    // give up and return null.
    char* text = FormatStringA(&length, "%ls", bad);
    EXPECT_EQ(text, nullptr);
    wchar_t* wide = FormatStringW(&length, L"%s", "\xff\xfe");
    FreeFormatStringW(wide);  // may or may not convert; it must end
}

TEST(StringFunctions, BoundedAndCaseInsensitiveSearches) {
    const char* hello = "hello";
    // The match starts at index 3 and needs five characters, so a limit of 4 hides it although its
    // first letter lies inside.
    EXPECT_EQ(strnistr(hello, 4, "LO", -1), nullptr);
    EXPECT_EQ(strnistr(hello, 5, "LO", -1), hello + 3);
    EXPECT_EQ(strnistr(hello, 3, "", -1), hello);
    EXPECT_EQ(stristr("abcABC", "cab"), static_cast<const char*>("abcABC") + 2);
    EXPECT_EQ(stristr("", "a"), nullptr);
    const wchar_t* w = L"Radar";
    EXPECT_EQ(wcsistr(w, L"DAR"), w + 2);
    EXPECT_EQ(wcsnistr(w, 3, L"DAR", -1), nullptr);

    const char bytes[] = {'a', static_cast<char>(0xAA), 'b', 0};
    // Where char is signed this byte is negative, so comparing it directly with 0xAA would fail.
    EXPECT_EQ(strnchr(bytes, 3, 0xAA), bytes + 1);  // found by its unsigned value
    EXPECT_EQ(strnchr(bytes, 1, 0xAA), nullptr);
    EXPECT_EQ(strnchr(nullptr, 3, 'a'), nullptr);

    // An empty text passes because no character breaks the rule, while null fails. A string object
    // that holds no memory fails too, as shown below.
    EXPECT_EQ(IsDigitStringA(""), 1);
    EXPECT_EQ(IsDigitStringA(nullptr), 0);
    EXPECT_EQ(IsDigitStringA("12a"), 0);
    EXPECT_EQ(IsAlphaStringW(L"abZ"), 1);
    EXPECT_EQ(CBaseStringA().IsDigit(), 0);
    char mixed[] = "aB1\xc3\xa9";
    ToUpperStringA(mixed);
    // Only the ASCII letter changes; the two bytes of the UTF-8 character must stay as they are or
    // the text would become invalid.
    EXPECT_STREQ(mixed, "AB1\xc3\xa9");
}

}  // namespace
