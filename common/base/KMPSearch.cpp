/*
 * Finds a pattern in text without ever stepping back in the text. BuildTable first records, for
 * each pattern position, where matching may resume after a mismatch there; Search then follows
 * those entries. Both are templates over the character type and the comparison, and the exported
 * functions only pick a pair. A table fits only the pattern, width and comparison it was built
 * with.
 */
#include "common/base/KMPSearch.h"

#include <cstring>

#include "common/base/text_compare_internal.h"
#include "common/base/text_fold_internal.h"

namespace {
// i is the length of the prefix that also ends just before j, or -1 when matching must restart.
// "abab" gives the table -1, 0, -1, 0.
template <typename Ch, bool (*Match)(Ch, Ch)>
int BuildTable(int* table, const Ch* p, int n) {
    if (table == nullptr || p == nullptr) return -1;
    if (n < 0) n = static_cast<int>(TextLength(p));
    if (n < 1) return -1;
    table[0] = -1;
    int i = -1, j = 0;
    // Stopping at n - 1 keeps the last write at table[n - 1], the final entry the caller provides.
    while (j < n - 1) {
        if (i == -1 || Match(p[i], p[j])) {
            ++i;
            ++j;
            // If p[i] equals p[j], falling back to i would fail on the same text character again,
            // so the entry takes over table[i] at once.
            table[j] = Match(p[j], p[i]) ? table[i] : i;
        } else {
            i = table[i];
        }
    }
    return i;
}

// Jumps to the next place where the pattern's first character can match; the KMP walk gives
// the same answer, this only gets there sooner.
inline const char* NextCandidate(const char* from, const char* end, char first, bool exact) {
    // A byte scan can't fold case, so the NoCase searches go on from the current place.
    if (!exact) return from;
    const void* hit = std::memchr(from, first, static_cast<size_t>(end - from));
    return hit != nullptr ? static_cast<const char*>(hit) : end;
}
inline const wchar_t* NextCandidate(const wchar_t* from, const wchar_t* end, wchar_t first, bool exact) {
    if (!exact) return from;
    const wchar_t* hit = std::wmemchr(from, first, static_cast<size_t>(end - from));
    return hit != nullptr ? hit : end;
}

// Mixing tables loses matches: for "aA" the folded table has -1 at entry 1 and the exact one 0, so
// an exact search of "aaA" with the folded table misses the match at 1.
template <typename Ch, bool (*Match)(Ch, Ch)>
const Ch* Search(const Ch* t, int m, const Ch* p, int n, const int* table) {
    if (t == nullptr || p == nullptr) return nullptr;
    if (m < 0) m = static_cast<int>(TextLength(t));
    if (n < 0) n = static_cast<int>(TextLength(p));
    // Tested before the table, so an empty pattern needs none.
    if (n == 0) return t;
    if (table == nullptr || n > m) return nullptr;
    const bool exact = Match == ExactMatch<Ch>;
    int i = 0;
    while (i <= m - n) {
        if (exact) i = static_cast<int>(NextCandidate(t + i, t + m, p[0], true) - t);
        int j = 0;
        while (j < n) {
            // Also the way out when NextCandidate found nothing and i became m.
            if (i >= m) return nullptr;
            if (Match(t[i], p[j])) {
                ++i;
                ++j;
            } else {
                j = table[j];
                // -1 means that t[i] can't be part of a match; the outer loop then steps past it.
                if (j == -1) break;
            }
        }
        if (j == n) return t + i - n;
        ++i;
    }
    return nullptr;
}
}  // namespace

int CreateKMPPatternA(int* table, const char* pattern, int patternLength) {
    return BuildTable<char, ExactMatch<char>>(table, pattern, patternLength);
}
int CreateKMPPatternW(int* table, const wchar_t* pattern, int patternLength) {
    return BuildTable<wchar_t, ExactMatch<wchar_t>>(table, pattern, patternLength);
}
int CreateKMPPatternNoCaseA(int* table, const char* pattern, int patternLength) {
    // The table is filled as in the other builders; only the result differs, being the pattern
    // length minus 1.
    BuildTable<char, FoldedMatch<char>>(table, pattern, patternLength);
    if (table == nullptr || pattern == nullptr) return -1;
    return (patternLength < 0 ? static_cast<int>(TextLength(pattern)) : patternLength) - 1;
}
int CreateKMPPatternNoCaseW(int* table, const wchar_t* pattern, int patternLength) {
    return BuildTable<wchar_t, FoldedMatch<wchar_t>>(table, pattern, patternLength);
}

const char* BufFindPatternA(const char* text, int textLength, const char* pattern, int patternLength,
                            const int* table) {
    return Search<char, ExactMatch<char>>(text, textLength, pattern, patternLength, table);
}
const wchar_t* BufFindPatternW(const wchar_t* text, int textLength, const wchar_t* pattern, int patternLength,
                               const int* table) {
    return Search<wchar_t, ExactMatch<wchar_t>>(text, textLength, pattern, patternLength, table);
}
const char* BufFindPatternNoCaseA(const char* text, int textLength, const char* pattern, int patternLength,
                                  const int* table) {
    return Search<char, FoldedMatch<char>>(text, textLength, pattern, patternLength, table);
}
const wchar_t* BufFindPatternNoCaseW(const wchar_t* text, int textLength, const wchar_t* pattern,
                                     int patternLength, const int* table) {
    return Search<wchar_t, FoldedMatch<wchar_t>>(text, textLength, pattern, patternLength, table);
}
