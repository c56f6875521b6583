/*
 * Both ways of splitting work on one private copy of the text, overwrite the end of each piece
 * with a terminator and append the piece's address to the caller's list. The character form leaves
 * finding the pieces to SplitAtCharList, while the string form runs its own search here. The
 * narrow and wide functions are thin wrappers over shared templates.
 */
#include "common/base/DevideString.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "common/base/TextSearch.h"
#include "common/base/string_split_internal.h"
#include "common/base/text_compare_internal.h"

namespace {
template <typename Ch>
Ch* CopyText(const Ch* text, size_t length) {
    // One element more than the text, so the last piece can be terminated too. Failure gives null
    // instead of an exception, and the callers then leave the list untouched.
    Ch* copy = new (std::nothrow) Ch[length + 1];
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length * sizeof(Ch));
    copy[length] = 0;
    return copy;
}

template <typename Ch>
Ch* ByCharList(const Ch* text, int length, const Ch* separators, int separatorCount, int skipEmpty, CPtrCtrl* out,
               int maxParts) {
    if (text == nullptr || out == nullptr) return nullptr;
    const size_t n = length < 0 ? TextLength(text) : static_cast<size_t>(length);
    Ch* copy = CopyText(text, n);
    if (copy == nullptr) return nullptr;
    // The list's present count is passed along because maxParts includes entries it already held.
    SplitAtCharList(copy, n, SeparatorSet<Ch>(separators, separatorCount), skipEmpty, maxParts, out->GetCount(),
                    [&](size_t offset, size_t pieceLength) {
                        copy[offset + pieceLength] = 0;
                        out->AddData(copy + offset, -1);
                    });
    return copy;
}

// The two overloads let the template below pick the search for its character width; a hit points
// into the searched text.
const char* FindSeparator(const char* from, size_t rest, const char* separator, size_t length) {
    return MemFindBufA(from, static_cast<int>(rest), separator, static_cast<int>(length));
}
const wchar_t* FindSeparator(const wchar_t* from, size_t rest, const wchar_t* separator, size_t length) {
    return MemFindBufW(from, static_cast<int>(rest), separator, static_cast<int>(length));
}

template <typename Ch>
Ch* ByStringList(const Ch* text, int length, const Ch* const* separators, int separatorCount, CPtrCtrl* out) {
    if (text == nullptr || out == nullptr) return nullptr;
    const size_t n = length < 0 ? TextLength(text) : static_cast<size_t>(length);
    Ch* copy = CopyText(text, n);
    if (copy == nullptr) return nullptr;

    // An empty separator would never move the position on: only non-empty ones take part.
    struct Separator {
        const Ch* text;
        size_t length;
        // Kept between rounds, so a separator is searched again only once the position has passed
        // its last hit. A value of n is never searched again.
        size_t next;  // earliest occurrence at or after the position, or n when none
    };
    std::vector<Separator> list;
    for (int i = 0; separators != nullptr && i < separatorCount; ++i)
        if (separators[i] != nullptr && separators[i][0] != 0)
            list.push_back({separators[i], TextLength(separators[i]), 0});

    size_t pos = 0;
    bool first = true;
    while (pos < n) {
        const Separator* best = nullptr;
        for (Separator& s : list) {
            // Every next starts at 0, which would look like a hit at the start of the text; first
            // forces a real search in the opening round.
            if (first || s.next < pos) {
                const Ch* hit = FindSeparator(copy + pos, n - pos, s.text, s.length);
                s.next = hit == nullptr ? n : static_cast<size_t>(hit - copy);
            }
            // On a tie the longer separator wins: "a--b" with "-" and "--" gives "a" and "b",
            // where "-" alone would also give an empty piece between them.
            if (s.next < n && (best == nullptr || s.next < best->next || (s.next == best->next && s.length > best->length)))
                best = &s;
        }
        first = false;
        const size_t end = best == nullptr ? n : best->next;
        // Overwrites the separator's first character, or the copy's own terminator for the last
        // piece. Later searches begin behind the separator, so they don't meet this cut.
        copy[end] = 0;
        out->AddData(copy + pos, -1);
        if (best == nullptr) break;
        // A separator at the very end moves pos to n and ends the loop: "a," gives only "a", while
        // ",a" gives an empty piece and "a". An empty text adds nothing but still returns a copy
        // to free.
        pos = end + best->length;
    }
    return copy;
}
}  // namespace

char* DevideStringByCharListA(const char* text, int length, const char* separators, int separatorCount,
                              int skipEmpty, CPtrCtrl* out, int maxParts) {
    return ByCharList(text, length, separators, separatorCount, skipEmpty, out, maxParts);
}

wchar_t* DevideStringByCharListW(const wchar_t* text, int length, const wchar_t* separators, int separatorCount,
                                 int skipEmpty, CPtrCtrl* out, int maxParts) {
    return ByCharList(text, length, separators, separatorCount, skipEmpty, out, maxParts);
}

char* DevideStringByStringListA(const char* text, int length, const char* const* separators, int separatorCount,
                                CPtrCtrl* out) {
    return ByStringList(text, length, separators, separatorCount, out);
}

wchar_t* DevideStringByStringListW(const wchar_t* text, int length, const wchar_t* const* separators,
                                   int separatorCount, CPtrCtrl* out) {
    return ByStringList(text, length, separators, separatorCount, out);
}

// Pairs with the new[] in CopyText. All pieces cut from this copy become invalid with it, so the
// list's pointers must not be used afterwards.
void Internal_DelArrayA(char* copy) { delete[] copy; }
void Internal_DelArrayW(wchar_t* copy) { delete[] copy; }
