/*
 * Checks the functions that split a text at single separator characters or at whole separator
 * strings, in their char and wchar_t forms. ByChars and ByStrings run one split, copy the pieces
 * out of the pointer list and then release the buffer that the split returned. Tables of fixed
 * cases pin the edge rules for empty pieces, part limits and null arguments. The last test feeds
 * random texts to both char functions and compares them with two slow models built on std::string.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/DevideString.h"

namespace {
// Copies each entry up to its terminating zero into an owning string, so the result outlives the
// split buffer. Ch must match the A or W function that filled the list, because the entries come
// back untyped.
template <typename Ch>
std::vector<std::basic_string<Ch>> Pieces(CPtrCtrl& list) {
    std::vector<std::basic_string<Ch>> pieces;
    for (int i = 0; i < list.GetCount(); ++i) pieces.emplace_back(static_cast<const Ch*>(list.GetAt(i)));
    return pieces;
}

using Strings = std::vector<std::string>;

Strings ByChars(const std::string& text, const char* separators, int skipEmpty, int maxParts = 0) {
    CPtrArrayCtrl list;
    // Length -1 makes the split use the text up to its terminating zero. The separators are passed
    // with an explicit count, so an empty string means no separators at all.
    char* copy = DevideStringByCharListA(text.c_str(), -1, separators, static_cast<int>(std::string(separators).size()),
                                         skipEmpty, &list, maxParts);
    // This copy has to come before the release below, because the list hands out bare pointers and
    // not strings.
    Strings pieces = Pieces<char>(list);
    Internal_DelArrayA(copy);
    return pieces;
}

Strings ByStrings(const std::string& text, std::vector<const char*> separators) {
    CPtrArrayCtrl list;
    char* copy = DevideStringByStringListA(text.c_str(), -1, separators.data(), static_cast<int>(separators.size()), &list);
    Strings pieces = Pieces<char>(list);
    Internal_DelArrayA(copy);
    return pieces;
}

// Plain models of the two rules, for random comparison.
Strings ModelChars(const std::string& text, const std::string& seps, bool skipEmpty, int maxParts) {
    Strings out;
    size_t start = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (seps.find(text[pos]) == std::string::npos) continue;
        // A piece is empty when a separator sits right at start. With skipEmpty it is dropped, and
        // only start moves on.
        if (pos > start || !skipEmpty) {
            // The last allowed piece takes the whole rest, separators included. For "a b  c" with
            // maxParts 2, "a" is stored at the first blank; at the second, one piece is already
            // there, so "b  c" ends the split.
            if (maxParts > 0 && static_cast<int>(out.size()) >= maxParts - 1) {
                out.push_back(text.substr(start));
                return out;
            }
            out.push_back(text.substr(start, pos - start));
        }
        start = pos + 1;
    }
    // A text that ends in a separator leaves start equal to the size, so no empty last piece is
    // added: "a,b," gives just "a" and "b".
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

Strings ModelStrings(const std::string& text, const std::vector<std::string>& seps) {
    Strings out;
    size_t pos = 0;
    while (pos < text.size()) {
        // The earliest hit wins, and among hits at the same place the longest one does, so the
        // order of the separators has no influence.
        size_t best = std::string::npos, bestLength = 0;
        for (const std::string& s : seps) {
            // An empty string is found at pos itself with length 0, so pos could stay where it is
            // and the loop would not end.
            if (s.empty()) continue;
            size_t hit = text.find(s, pos);
            if (hit != std::string::npos && (hit < best || (hit == best && s.size() > bestLength))) {
                best = hit;
                bestLength = s.size();
            }
        }
        if (best == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, best - pos));
        // When the separator ends the text, pos reaches the size and the loop stops without an
        // empty last piece.
        pos = best + bestLength;
    }
    return out;
}
}  // namespace

TEST(DevideString, ByCharList) {
    struct Case { const char* text; int skipEmpty, maxParts; Strings pieces; } cases[] = {
        {"a b  c", 0, 0, {"a", "b", "", "c"}},
        {"a b  c", 1, 0, {"a", "b", "c"}},
        {"a b  c", 0, 2, {"a", "b  c"}},
        {"a b  c", 0, 1, {"a b  c"}},
        {" a", 0, 0, {"", "a"}},
        {"a  ", 0, 0, {"a", ""}},   // no empty last piece, but the empty one before it stays
        {"", 0, 0, {}},
        {"   ", 1, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ByChars(c.text, " ", c.skipEmpty, c.maxParts), c.pieces) << c.text;
    EXPECT_EQ(ByChars(",a", ",", 0), (Strings{"", "a"}));
    EXPECT_EQ(ByChars("a,,b", ",", 0), (Strings{"a", "", "b"}));
    EXPECT_EQ(ByChars("a,b,", ",", 0), (Strings{"a", "b"}));
    EXPECT_EQ(ByChars("a,b", "", 0), (Strings{"a,b"}));
}

// The limit applies to the list and not to the single call. One entry is present and the limit is
// 2, so a single slot is left and "a b c" goes into it uncut.
TEST(DevideString, MaxPartsCountsEntriesAlreadyInTheList) {
    CPtrArrayCtrl list;
    static const char before[] = "before";
    list.AddData(before, -1);
    char* copy = DevideStringByCharListA("a b c", -1, " ", 1, 0, &list, 2);
    EXPECT_EQ(Pieces<char>(list), (Strings{"before", "a b c"}));
    Internal_DelArrayA(copy);
}

TEST(DevideString, WideByCharList) {
    CPtrArrayCtrl list;
    const wchar_t text[] = {L'a', static_cast<wchar_t>(0x12C), L'b', L',', L'c', 0};
    const wchar_t separators[] = {L',', static_cast<wchar_t>(0x12C)};
    wchar_t* copy = DevideStringByCharListW(text, -1, separators, 2, 0, &list, 0);
    EXPECT_EQ(Pieces<wchar_t>(list), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    Internal_DelArrayW(copy);
    // 0x2C is ',' in the low byte only: not a separator.
    CPtrArrayCtrl other;
    copy = DevideStringByCharListW(text, -1, L",", 1, 0, &other, 0);
    // Only the real comma cuts here. A comparison of low bytes would also cut at 0x12C and give
    // three pieces.
    EXPECT_EQ(other.GetCount(), 2);
    Internal_DelArrayW(copy);
}

TEST(DevideString, ByStringList) {
    EXPECT_EQ(ByStrings("a\r\n\r\nb", {"\r\n"}), (Strings{"a", "", "b"}));
    EXPECT_EQ(ByStrings("a\r\n", {"\r\n"}), (Strings{"a"}));
    // Both separators match at index 1, and the four-character one is taken, so no empty piece
    // appears between "a" and "b". The next line swaps the order and expects the same.
    EXPECT_EQ(ByStrings("a\r\n\r\nb", {"\r\n", "\r\n\r\n"}), (Strings{"a", "b"}));
    EXPECT_EQ(ByStrings("a\r\n\r\nb", {"\r\n\r\n", "\r\n"}), (Strings{"a", "b"}));
    EXPECT_EQ(ByStrings("abc", {}), (Strings{"abc"}));
    EXPECT_EQ(ByStrings("", {"x"}), (Strings{}));
    // Empty and null separators are ignored instead of stopping the walk.
    EXPECT_EQ(ByStrings("a;b", {"", nullptr, ";"}), (Strings{"a", "b"}));
    EXPECT_EQ(ByStrings("a;b", {""}), (Strings{"a;b"}));

    CPtrArrayCtrl list;
    const wchar_t* seps[] = {L"--"};
    wchar_t* copy = DevideStringByStringListW(L"x--y----z", -1, seps, 1, &list);
    // The cuts fall at indexes 1, 4 and 6. The third starts right where the second ended, which
    // gives the empty piece before "z".
    EXPECT_EQ(Pieces<wchar_t>(list), (std::vector<std::wstring>{L"x", L"y", L"", L"z"}));
    Internal_DelArrayW(copy);
}

TEST(DevideString, NullArguments) {
    // The same list goes through the failing calls and the good one at the end. Finding exactly
    // two pieces there also shows that the failing calls added nothing.
    CPtrArrayCtrl list;
    EXPECT_EQ(DevideStringByCharListA(nullptr, -1, ",", 1, 0, &list, 0), nullptr);
    EXPECT_EQ(DevideStringByCharListA("a", -1, ",", 1, 0, nullptr, 0), nullptr);
    EXPECT_EQ(DevideStringByStringListA(nullptr, -1, nullptr, 0, &list), nullptr);
    EXPECT_EQ(DevideStringByStringListW(L"a", -1, nullptr, 0, nullptr), nullptr);
    Internal_DelArrayA(nullptr);
    Internal_DelArrayW(nullptr);
    // A text of given length is copied without reading past it.
    std::vector<char> heap = {'a', ',', 'b'};
    char* copy = DevideStringByCharListA(heap.data(), 3, ",", 1, 0, &list, 0);
    EXPECT_EQ(Pieces<char>(list), (Strings{"a", "b"}));
    Internal_DelArrayA(copy);
}

TEST(DevideString, AgreesWithAStringModel) {
    // The fixed seed lets a failing round be repeated with the same build.
    std::mt19937 rng(41);
    const char alphabet[] = "ab,;-";
    for (int round = 0; round < 3000; ++round) {
        std::string text(rng() % 20, 'a');
        for (char& c : text) c = alphabet[rng() % 5];
        // Picks one or two neighbouring characters from the three. substr cuts the length at the
        // end, so start 2 with length 2 gives "-", and the set is never empty.
        const std::string seps = std::string(",;-").substr(rng() % 3, 1 + rng() % 2);
        const bool skip = rng() % 2;
        const int maxParts = static_cast<int>(rng() % 4);
        ASSERT_EQ(ByChars(text, seps.c_str(), skip, maxParts), ModelChars(text, seps, skip, maxParts)) << text;

        std::vector<std::string> sepStrings;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 3); i < n; ++i) {
            // Lengths run from 0 to 2, so empty separators, duplicates and separators made of
            // letters all can occur.
            std::string s(rng() % 3, 'a');
            for (char& c : s) c = alphabet[rng() % 5];
            sepStrings.push_back(s);
        }
        // The pointers are taken only after sepStrings is complete, because a growing vector can
        // move its strings and leave earlier pointers dangling.
        std::vector<const char*> raw;
        for (const std::string& s : sepStrings) raw.push_back(s.c_str());
        ASSERT_EQ(ByStrings(text, raw), ModelStrings(text, sepStrings)) << text;
    }
}
