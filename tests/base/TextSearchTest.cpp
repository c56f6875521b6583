/*
 * Checks the byte and wide-character forms of the search functions, mostly with the same inputs
 * for both. Small tables and fixed strings cover lengths, case folding and separators, and a
 * random run compares the wide search with std::wstring::find. Returned pointers are compared with
 * positions inside the searched text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/base/TextSearch.h"

TEST(TextSearch, MemFindBuf) {
    const char text[] = "abcd";
    EXPECT_EQ(MemFindBufA(text, -1, "cd", -1), text + 2);
    EXPECT_EQ(MemFindBufA(text, -1, "", -1), text);
    // Length -1 takes the text up to its terminator; with 3 only "abc" is searched, and "cd" no
    // longer fits.
    EXPECT_EQ(MemFindBufA(text, 3, "cd", -1), nullptr);
    EXPECT_EQ(MemFindBufA(nullptr, 3, "cd", -1), nullptr);
    EXPECT_EQ(MemFindBufA(text, -1, nullptr, 1), nullptr);
    const char binary[] = {'x', 0, 'y', 0, 'z'};
    const char zeroZ[] = {0, 'z'};
    // With explicit lengths zeros are ordinary data, so the match is at index 3, not at the zero
    // at index 1.
    EXPECT_EQ(MemFindBufA(binary, 5, zeroZ, 2), binary + 3);

    const wchar_t wide[] = L"abcd";
    EXPECT_EQ(MemFindBufW(wide, -1, L"cd", -1), wide + 2);
    EXPECT_EQ(MemFindBufW(wide, -1, L"", 0), wide);
    // Whole characters: the bytes of U+0141 'A' never line up with "A" inside U+4100.
    const wchar_t mixed[] = {static_cast<wchar_t>(0x4100), static_cast<wchar_t>(0x41), 0};
    const wchar_t pattern[] = {static_cast<wchar_t>(0x41), 0};
    EXPECT_EQ(MemFindBufW(mixed, -1, pattern, -1), mixed + 1);

    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        // Texts of 0 to 39 and patterns of 1 to 4 characters use just four values, so matches are
        // frequent. Two pairs share their low byte and differ by 0x100, which exposes a comparison
        // of low bytes only. The fixed seed repeats the same rounds.
        std::wstring t(rng() % 40, L'a'), p(1 + rng() % 4, L'a');
        for (wchar_t& c : t) c = static_cast<wchar_t>(0x100 * (rng() % 2) + L'a' + rng() % 2);
        for (wchar_t& c : p) c = static_cast<wchar_t>(0x100 * (rng() % 2) + L'a' + rng() % 2);
        const size_t expected = t.find(p);
        const wchar_t* hit = MemFindBufW(t.data(), static_cast<int>(t.size()), p.data(), static_cast<int>(p.size()));
        ASSERT_EQ(hit == nullptr ? std::wstring::npos : static_cast<size_t>(hit - t.data()), expected);
    }
}

TEST(TextSearch, MemFindChr) {
    // Split in two because a hex escape would take the following c as another digit.
    const char text[] = "ab\xFF" "c";
    EXPECT_EQ(MemFindChrA(text, 'c', 4), text + 3);
    EXPECT_EQ(MemFindChrA(text, 0xFF, 4), text + 2);  // narrowed to the byte
    EXPECT_EQ(MemFindChrA(text, 'c', 3), nullptr);
    EXPECT_EQ(MemFindChrA(text, 'a', 0), nullptr);
    const wchar_t wide[] = L"abc";
    EXPECT_EQ(MemFindChrW(wide, L'c', 3), wide + 2);
    // The low 16 bits are 0x63, the letter c, so a value cut to 16 bits would match at index 2.
    EXPECT_EQ(MemFindChrW(wide, 0x10063, 3), nullptr);
}

TEST(TextSearch, StrMaxSameLength) {
    // Counts equal characters at the best alignment; they need not be adjacent. Ignoring case,
    // ABCD and abXd agree in A, B and D, which gives 3, and abc fits xabcx when shifted by one.
    struct Case { const char* a; const char* b; int ignoreCase; int expected; } cases[] = {
        {"hello world", "yellow", 0, 4},
        {"ABCD", "abXd", 0, 0},
        {"ABCD", "abXd", 1, 3},
        {"", "abc", 0, 0},
        {"abc", "abc", 0, 3},
        {"[{", "{[", 1, 1},       // not letters: only equal characters count
        {"xabcx", "abc", 0, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrMaxSameLengthA(c.a, c.b, c.ignoreCase), c.expected) << c.a << " / " << c.b;
        std::wstring a(c.a, c.a + std::strlen(c.a)), b(c.b, c.b + std::strlen(c.b));
        EXPECT_EQ(StrMaxSameLengthW(a.c_str(), b.c_str(), c.ignoreCase), c.expected) << c.a << " / " << c.b;
    }
    EXPECT_EQ(StrMaxSameLengthA(nullptr, "a", 0), 0);
}

TEST(TextSearch, Lines) {
    // The result is the newlines within the length plus one: 2 + 1 here, 1 + 1 for length 2, and 1
    // for empty text.
    EXPECT_EQ(GetStringLinesA("a\nb\n", 4), 3);
    EXPECT_EQ(GetStringLinesA("a\nb\n", 2), 2);
    EXPECT_EQ(GetStringLinesA("", -1), 1);
    EXPECT_EQ(GetStringLinesW(L"\n\n", -1), 3);
}

TEST(TextSearch, WordsBetweenSeparators) {
    struct Case { const char* text; int textLength; const char* word; int ignoreCase; int expected; } cases[] = {
        {"a,cat;b", -1, "cat", 0, 1},
        {"a,cats", -1, "cat", 0, 0},
        {"cat", -1, "cat", 0, 1},
        {"a,CAT", -1, "cat", 1, 1},
        {"a,CAT", -1, "cat", 0, 0},
        {"xcat,cat", -1, "cat", 0, 0},   // only the first occurrence counts
        {"a,cats", 5, "cat", 0, 1},      // the end of the length is a terminator
        {"", -1, "cat", 0, 0},
        {"cat", -1, "", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindStringFromStringWithSepratorA(c.text, c.textLength, c.word, -1, ",;", 2, c.ignoreCase),
                  c.expected) << c.text;
        std::wstring t(c.text, c.text + std::strlen(c.text)), w(c.word, c.word + std::strlen(c.word));
        EXPECT_EQ(FindStringFromStringWithSepratorW(t.c_str(), c.textLength, w.c_str(), -1, L",;", 2, c.ignoreCase),
                  c.expected) << c.text;
    }
    EXPECT_EQ(FindStringFromStringWithSepratorA("a,cat", -1, "cat", -1, ",", 0, 0), 0);  // no separators
    // A match that ends at the given length reads nothing after it (heap text without terminator).
    std::vector<char> heap = {'a', ',', 'c', 'a', 't'};
    EXPECT_EQ(FindStringFromStringWithSepratorA(heap.data(), 5, "cat", 3, ",", 1, 0), 1);
    EXPECT_EQ(FindStringFromStringWithSepratorA(heap.data(), 5, "CAT", 3, ",", 1, 1), 1);
    std::vector<wchar_t> wideHeap = {L'a', L',', L'c', L'a', L't'};
    EXPECT_EQ(FindStringFromStringWithSepratorW(wideHeap.data(), 5, L"cat", 3, L",", 1, 0), 1);
    // U+0141 does not fold onto 'A'.
    const wchar_t slash[] = {static_cast<wchar_t>(0x141), 0};
    // The low byte of 0x141 is 0x41, so folding a value cut to one byte would wrongly find the
    // word.
    EXPECT_EQ(FindStringFromStringWithSepratorW(slash, -1, L"a", -1, L",", 1, 1), 0);
}
