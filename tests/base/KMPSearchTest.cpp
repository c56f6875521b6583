/*
 * Checks the Knuth-Morris-Pratt search in its narrow, wide and case-ignoring forms, together with
 * the plain buffer search MemFindBufA. A search takes the table that the matching Create call
 * filled for the same pattern, so each test builds the table first and rebuilds it whenever the
 * pattern or the case rule changes. Small fixed examples pin down the table and the borders, and
 * random texts are then compared with memmem.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/base/KMPSearch.h"
#include "common/base/TextSearch.h"

namespace {
// Gives the expected hit. The empty pattern is answered here as a match at the start, the same
// result the tests ask of the search itself.
const char* Reference(const std::string& text, const std::string& pattern) {
    if (pattern.empty()) return text.data();
    return static_cast<const char*>(memmem(text.data(), text.size(), pattern.data(), pattern.size()));
}

// Folds ASCII letters only and keeps the length, so an offset found in the folded text also holds
// for the original.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Turns a hit into a distance from the start of its own buffer, with -1 for no hit, so that
// results from two different buffers can be compared.
long Offset(const char* hit, const std::string& text) { return hit == nullptr ? -1 : hit - text.data(); }
}  // namespace

TEST(KMPSearch, TableAndFirstMatch) {
    int table[4];
    CreateKMPPatternA(table, "abab", 4);
    // Entry i tells where to go on in the pattern after a mismatch at i. At index 2 a fallback to
    // 0 would try the same 'a' again, so the entry is -1, which moves on in the text; at index 3
    // the fallback to 1 would repeat 'b' and therefore becomes 0.
    EXPECT_EQ(std::vector<int>(table, table + 4), (std::vector<int>{-1, 0, -1, 0}));
    const char text[] = "aabab";
    EXPECT_EQ(BufFindPatternA(text, 5, "abab", 4, table), text + 1);
    // With length 4 the text is "aaba": the final 'b' is still in the array but must not be read
    // as part of the text.
    EXPECT_EQ(BufFindPatternA(text, 4, "abab", 4, table), nullptr);
    EXPECT_EQ(BufFindPatternA(text, 5, "", 0, table), text);

    int wideTable[4];
    CreateKMPPatternW(wideTable, L"abab", 4);
    EXPECT_EQ(std::vector<int>(wideTable, wideTable + 4), (std::vector<int>{-1, 0, -1, 0}));
    const wchar_t wide[] = L"aabab";
    EXPECT_EQ(BufFindPatternW(wide, 5, L"abab", 4, wideTable), wide + 1);

    // Starts with a value other than -1, so the check shows that the entry was really written.
    int one[1] = {7};
    CreateKMPPatternA(one, "x", 1);
    EXPECT_EQ(one[0], -1);
    EXPECT_EQ(CreateKMPPatternNoCaseA(table, "abab", 4), 3);
}

TEST(KMPSearch, NoCaseFoldsAsciiLettersOnly) {
    int table[3];
    CreateKMPPatternNoCaseA(table, "AbC", 3);
    const char text[] = "xxabc";
    EXPECT_EQ(BufFindPatternNoCaseA(text, 5, "AbC", 3, table), text + 2);
    CreateKMPPatternNoCaseA(table, "[", 1);
    EXPECT_EQ(BufFindPatternNoCaseA("{", 1, "[", 1, table), nullptr);  // differ only in bit 5, not letters

    // U+0141 and 'A' agree in their low byte folded, but are different characters.
    const wchar_t upper[] = {static_cast<wchar_t>(0x141), 0};
    int wideTable[1];
    CreateKMPPatternNoCaseW(wideTable, L"a", 1);
    EXPECT_EQ(BufFindPatternNoCaseW(upper, 1, L"a", 1, wideTable), nullptr);
    EXPECT_EQ(BufFindPatternNoCaseW(L"xA", 2, L"a", 1, wideTable), static_cast<const wchar_t*>(L"xA") + 1);
    const wchar_t lA[] = {static_cast<wchar_t>(0x161), 0};  // 0x161 & 0xDF == 0x141
    CreateKMPPatternNoCaseW(wideTable, upper, 1);
    EXPECT_EQ(BufFindPatternNoCaseW(lA, 1, upper, 1, wideTable), nullptr);
}

TEST(KMPSearch, AgreesWithMemmem) {
    std::mt19937 rng(3);
    for (int round = 0; round < 3000; ++round) {
        // Two to four letters in mixed case make repeated prefixes and hits frequent. Texts of 0
        // to 59 characters against patterns of 1 to 6 also cover an empty text and a pattern
        // longer than the text.
        const int alphabet = 2 + static_cast<int>(rng() % 3);
        std::string text(rng() % 60, 'a'), pattern(1 + rng() % 6, 'a');
        for (char& c : text) c = static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % alphabet);
        for (char& c : pattern) c = static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % alphabet);
        std::vector<int> table(pattern.size());
        CreateKMPPatternA(table.data(), pattern.data(), static_cast<int>(pattern.size()));
        ASSERT_EQ(Offset(BufFindPatternA(text.data(), static_cast<int>(text.size()), pattern.data(),
                                         static_cast<int>(pattern.size()), table.data()), text),
                  Offset(Reference(text, pattern), text)) << text << " / " << pattern;
        ASSERT_EQ(Offset(MemFindBufA(text.data(), static_cast<int>(text.size()), pattern.data(),
                                     static_cast<int>(pattern.size())), text),
                  Offset(Reference(text, pattern), text)) << text << " / " << pattern;
        // The table is filled again because characters that differ only in case now count as
        // equal, which can change the fallbacks.
        CreateKMPPatternNoCaseA(table.data(), pattern.data(), static_cast<int>(pattern.size()));
        const std::string lowText = Lower(text), lowPattern = Lower(pattern);
        // The expected offset comes from an exact search in the folded copies, which must agree
        // with the case-ignoring search in the originals.
        ASSERT_EQ(Offset(BufFindPatternNoCaseA(text.data(), static_cast<int>(text.size()), pattern.data(),
                                               static_cast<int>(pattern.size()), table.data()), text),
                  Offset(Reference(lowText, lowPattern), lowText)) << text << " / " << pattern;
    }
    // The classic worst case for naive search.
    std::string text(5000, 'a');
    text += 'b';
    // Each pattern is n times 'a' and then 'b', so it nearly matches at every start before the
    // real hit.
    for (int n : {1, 2, 17, 999}) {
        std::string pattern(static_cast<size_t>(n), 'a');
        pattern += 'b';
        std::vector<int> table(pattern.size());
        CreateKMPPatternA(table.data(), pattern.data(), static_cast<int>(pattern.size()));
        EXPECT_EQ(Offset(BufFindPatternA(text.data(), static_cast<int>(text.size()), pattern.data(),
                                         static_cast<int>(pattern.size()), table.data()), text),
                  Offset(Reference(text, pattern), text));
        std::wstring wText(text.begin(), text.end()), wPattern(pattern.begin(), pattern.end());
        CreateKMPPatternNoCaseW(table.data(), wPattern.data(), static_cast<int>(wPattern.size()));
        const wchar_t* hit = BufFindPatternNoCaseW(wText.data(), static_cast<int>(wText.size()), wPattern.data(),
                                                   static_cast<int>(wPattern.size()), table.data());
        // The only 'b' ends the text, so the match must end there too: for n = 999 the offset is
        // 5001 - 1000 = 4001.
        EXPECT_EQ(hit - wText.data(), static_cast<long>(text.size() - pattern.size()));
    }
}
