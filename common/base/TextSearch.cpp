/*
 * Finds patterns, characters and delimited words in text given by pointer and length, and also
 * counts lines and compares two texts for their best match. Resolve turns each int length into a
 * size, and the searches then work on that many characters. The delimited-word functions first
 * locate a hit, with or without regard to case, and then let CheckDelimited judge its neighbours.
 * Null input is turned away before any length is measured.
 */
#include "common/base/TextSearch.h"

#include <cstring>

#include "common/base/StringFunctions.h"
#include "common/base/text_compare_internal.h"

namespace {
template <typename Ch>
size_t Resolve(const Ch* text, int length) {
    // A negative length means up to the terminator. Any other length is taken as given, so zeros
    // inside the text do not shorten it.
    return length < 0 ? TextLength(text) : static_cast<size_t>(length);
}

const wchar_t* FindWide(const wchar_t* t, size_t m, const wchar_t* p, size_t n) {
    if (n == 0) return t;
    for (const wchar_t* end = t + m; n <= static_cast<size_t>(end - t);) {
        // Only starts that leave room for the whole pattern are scanned: with 5 characters left
        // and a pattern of 3, that is 5 - 3 + 1 = 3 positions. The loop condition keeps this
        // subtraction from wrapping below zero.
        const wchar_t* hit = std::wmemchr(t, p[0], static_cast<size_t>(end - t) - n + 1);
        if (hit == nullptr) return nullptr;
        if (std::wmemcmp(hit, p, n) == 0) return hit;
        // Moves on by one character, not by n, so overlapping candidates are kept: "aab" is found
        // in "aaab" at index 1.
        t = hit + 1;
    }
    return nullptr;
}

// Guards the case test by a difference of 32, which pairs such as '[' and '{' would also meet.
template <typename Ch>
bool IsAsciiLetter(Ch c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Tries each pair of start positions and keeps the best score. An exact comparison stops at the
// first difference, while with ignoreCase the count goes on past differences: "abc" against "axc"
// scores 1 exactly and 2 with ignoreCase.
template <typename Ch>
int MaxSameLength(const Ch* a, const Ch* b, int ignoreCase) {
    if (a == nullptr || b == nullptr) return 0;
    const int la = static_cast<int>(TextLength(a)), lb = static_cast<int>(TextLength(b));
    int best = 0;
    // A start with no more than best characters left cannot beat it, since a score never exceeds
    // the overlap; both loops end there.
    for (int i = 0; i + best < la; ++i) {
        for (int j = 0; j + best < lb; ++j) {
            const int overlap = la - i < lb - j ? la - i : lb - j;
            int score = 0;
            for (int k = 0; k < overlap; ++k) {
                const Ch x = a[i + k], y = b[j + k];
                if (ignoreCase == 0) {
                    if (x != y) break;
                    ++score;
                } else if (x == y || (IsAsciiLetter(x) && IsAsciiLetter(y) && (x - y == 32 || y - x == 32))) {
                    ++score;
                }
            }
            if (score > best) best = score;
        }
    }
    return best;
}

template <typename Ch>
int CountLines(const Ch* text, int length) {
    if (text == nullptr) return 1;
    const size_t n = Resolve(text, length);
    // Counting starts at 1, so null or empty text is one line and "a\n" is two.
    int lines = 1;
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\n') ++lines;
    return lines;
}

template <typename Ch>
bool IsOneOf(Ch c, const Ch* list, int count) {
    for (int i = 0; i < count; ++i)
        if (list[i] == c) return true;
    return false;
}

// Checks the delimiters around the first occurrence `hit` of a word of wordLength characters.
template <typename Ch>
int CheckDelimited(const Ch* text, size_t textLength, const Ch* hit, size_t wordLength, const Ch* separators,
                   int separatorCount) {
    if (hit == nullptr) return 0;
    // A null list counts as no separators, so IsOneOf never reads it; the word must then fill the
    // text from its start to its end or terminator.
    if (separators == nullptr) separatorCount = 0;
    // A hit at the start of the text needs no separator before it, and hit[-1] is read only when
    // the hit lies further in.
    if (hit != text && (separatorCount <= 0 || !IsOneOf(hit[-1], separators, separatorCount))) return 0;
    // Index just past the word: in "a,cat,b" the hit at 2 plus length 3 gives 5, the second comma.
    const size_t after = static_cast<size_t>(hit - text) + wordLength;
    // The end of the given length counts as a terminator: nothing beyond it is read.
    if (after >= textLength || text[after] == 0) return 1;
    return separatorCount > 0 && IsOneOf(text[after], separators, separatorCount) ? 1 : 0;
}
}  // namespace

const char* MemFindBufA(const char* text, int textLength, const char* pattern, int patternLength) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    const size_t m = Resolve(text, textLength), n = Resolve(pattern, patternLength);
    // An empty pattern matches at the start, even in text of length 0.
    if (n == 0) return text;
    return static_cast<const char*>(memmem(text, m, pattern, n));
}

const wchar_t* MemFindBufW(const wchar_t* text, int textLength, const wchar_t* pattern, int patternLength) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    return FindWide(text, Resolve(text, textLength), pattern, Resolve(pattern, patternLength));
}

const char* MemFindChrA(const char* text, int character, int count) {
    // Here a negative count finds nothing; it does not mean up to the terminator as in
    // MemFindBufA.
    if (text == nullptr || count <= 0) return nullptr;
    return static_cast<const char*>(std::memchr(text, static_cast<unsigned char>(character), static_cast<size_t>(count)));
}

const wchar_t* MemFindChrW(const wchar_t* text, int character, int count) {
    if (text == nullptr || count <= 0) return nullptr;
    return std::wmemchr(text, static_cast<wchar_t>(character), static_cast<size_t>(count));
}

int StrMaxSameLengthA(const char* a, const char* b, int ignoreCase) { return MaxSameLength(a, b, ignoreCase); }
int StrMaxSameLengthW(const wchar_t* a, const wchar_t* b, int ignoreCase) { return MaxSameLength(a, b, ignoreCase); }

int GetStringLinesA(const char* text, int length) { return CountLines(text, length); }
int GetStringLinesW(const wchar_t* text, int length) { return CountLines(text, length); }

int FindStringFromStringWithSepratorA(const char* text, int textLength, const char* word, int wordLength,
                                      const char* separators, int separatorCount, int ignoreCase) {
    if (text == nullptr || word == nullptr) return 0;
    const size_t m = Resolve(text, textLength), n = Resolve(word, wordLength);
    // An empty word would otherwise match at the start of the text.
    if (m == 0 || n == 0) return 0;
    const char* hit = ignoreCase != 0 ? strnistr(text, static_cast<int>(m), word, static_cast<int>(n))
                                      : MemFindBufA(text, static_cast<int>(m), word, static_cast<int>(n));
    // Only the first hit is judged: "cat" in "cats,cat" with ',' as separator gives 0, because 's'
    // follows that hit.
    return CheckDelimited(text, m, hit, n, separators, separatorCount);
}

int FindStringFromStringWithSepratorW(const wchar_t* text, int textLength, const wchar_t* word, int wordLength,
                                      const wchar_t* separators, int separatorCount, int ignoreCase) {
    if (text == nullptr || word == nullptr) return 0;
    const size_t m = Resolve(text, textLength), n = Resolve(word, wordLength);
    if (m == 0 || n == 0) return 0;
    // Passes the resolved lengths, so the search and the delimiter check share the same end of
    // text.
    const wchar_t* hit = ignoreCase != 0 ? wcsnistr(text, static_cast<int>(m), word, static_cast<int>(n))
                                         : FindWide(text, m, word, n);
    return CheckDelimited(text, m, hit, n, separators, separatorCount);
}
