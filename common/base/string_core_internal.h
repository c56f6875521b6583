/*
 * Manages a growing, terminated character block through references to a string object's text,
 * length and capacity. Resize picks the block size with CapacityFor and moves the characters,
 * Append builds on Resize, and Set frees the block and appends afresh; Replace and RemoveCharList
 * build their result in a separate string and finish with Set. Length excludes the terminator
 * while capacity includes it, so the need passed to Resize is a length plus one. Equal and
 * StartWith stand apart and work on plain ranges.
 */
#pragma once
// The algorithms the narrow and wide string classes share, over their three members.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/text_compare_internal.h"

namespace string_core {

// Capacities stop at 2^30 characters: doubling past it would overflow an int.
constexpr int kMaxCapability = 1 << 30;

inline int IncreaseCapability(int capacity, int need) {
    if (capacity >= need) return capacity;
    if (need > kMaxCapability) return -1;
    // Zero cannot be doubled, so an empty string starts at 1; a need of 5 then gives 8.
    int c = capacity < 1 ? 1 : capacity;
    while (c < need) c *= 2;
    return c;
}

// With capacity 64 and need 10 it halves to 32 and 16 and stops, as 8 would be too small.
inline int DecreaseCapability(int capacity, int need) {
    if (need <= 0) return 0;
    int c = capacity;
    while (c / 2 >= need) c /= 2;
    return c;
}

// The capacity for `need` characters (terminator included): doubled when too small, halved while
// less than half would be used, else unchanged. -1 refuses the growth.
inline int CapacityFor(int capacity, int need) {
    if (capacity < need) return IncreaseCapability(capacity, need);
    // A need of exactly half keeps the block: 32 of 64 stays at 64, while 31 drops to 32.
    if (need < capacity / 2) return DecreaseCapability(capacity, need);
    return capacity;
}

template <typename Ch>
struct Body {
    Ch*& text;
    int& length;
    int& capability;

    // Moves to a block of the rule's capacity; the old block is handed back to be freed once
    // the caller has finished reading from it. False when the growth is refused.
    bool Resize(int need, Ch** oldBlock) {
        *oldBlock = nullptr;
        int newCapability = CapacityFor(capability, need);
        if (newCapability < 0) return false;
        if (newCapability == capability) return true;
        Ch* block = static_cast<Ch*>(std::malloc(static_cast<size_t>(newCapability) * sizeof(Ch)));
        if (block == nullptr) return false;
        // One place is kept for the terminator, so need must be at least 1; a capacity of 0 would
        // make kept negative.
        int kept = length < newCapability - 1 ? length : newCapability - 1;
        if (text != nullptr && kept > 0) std::memcpy(block, text, static_cast<size_t>(kept) * sizeof(Ch));
        block[kept] = 0;
        *oldBlock = text;
        text = block;
        capability = newCapability;
        if (length > kept) length = kept;
        return true;
    }

    void Free() {
        std::free(text);
        text = nullptr;
        length = 0;
        capability = 0;
    }

    void Append(const Ch* add, int addLength) {
        if (add == nullptr || addLength <= 0) return;
        // Subtracting instead of adding keeps the test itself from overflowing; past it, length +
        // addLength + 1 is at most 2^30.
        if (addLength > kMaxCapability - 1 - length) return;
        Ch* old = nullptr;
        if (!Resize(length + addLength + 1, &old)) return;
        // `add` may point into the old block: it is freed only after the copy.
        std::memmove(text + length, add, static_cast<size_t>(addLength) * sizeof(Ch));
        length += addLength;
        text[length] = 0;
        std::free(old);
    }

    void Set(const Ch* value, int valueLength) {
        if (value == nullptr) valueLength = 0;
        if (valueLength < 0) valueLength = static_cast<int>(TextLength(value));
        // An unchanged value keeps its block and capacity.
        if (valueLength == length && (valueLength == 0 || std::memcmp(text, value, valueLength * sizeof(Ch)) == 0))
            return;
        std::basic_string<Ch> copy;
        // Free comes before Append here, so a value lying inside the string's own block must be
        // copied out first.
        if (text != nullptr && value >= text && value < text + capability) {
            copy.assign(value, static_cast<size_t>(valueLength));
            value = copy.data();
        }
        Free();
        Append(value, valueLength);
    }

    void Trunk(int newLength) {
        if (newLength < 0) newLength = 0;
        if (newLength >= length) return;
        Ch* old = nullptr;
        if (!Resize(newLength + 1, &old)) return;
        // The kept characters are already in the new block after Resize, so the old one can go at
        // once.
        std::free(old);
        text[newLength] = 0;
        length = newLength;
    }

    void Replace(const Ch* find, int findLength, const Ch* replacement, int replacementLength, bool ignoreCase) {
        if (find == nullptr || replacement == nullptr || text == nullptr || find[0] == 0) return;
        // The pattern is the first findLength characters of find, never past its terminator.
        size_t patternLength = findLength < 0 ? TextLength(find) : TextLengthBounded(find, findLength);
        size_t insertLength =
            replacementLength < 0 ? TextLength(replacement) : TextLengthBounded(replacement, replacementLength);
        if (patternLength == 0) return;
        // These pointers stay valid because text is not touched until Set.
        const Ch* cursor = text;
        const Ch* end = text + length;
        const Ch* hit = FindRange(cursor, static_cast<size_t>(end - cursor), find, patternLength, ignoreCase);
        if (hit == nullptr) return;
        std::basic_string<Ch> result;
        while (hit != nullptr) {
            result.append(cursor, hit);
            result.append(replacement, insertLength);
            // The search goes on behind the match, so inserted text is never searched again and
            // matches do not overlap: "aa" to "b" turns "aaa" into "ba".
            cursor = hit + patternLength;
            hit = FindRange(cursor, static_cast<size_t>(end - cursor), find, patternLength, ignoreCase);
        }
        result.append(cursor, end);
        Set(result.data(), static_cast<int>(result.size()));
    }

    void RemoveCharList(const Ch* chars, int count, bool ignoreCase) {
        if (chars == nullptr || text == nullptr) return;
        size_t listLength = count < 0 ? TextLength(chars) : static_cast<size_t>(count);
        if (listLength == 0) return;
        std::basic_string<Ch> kept;
        for (int i = 0; i < length; ++i) {
            bool listed = false;
            for (size_t k = 0; k < listLength && !listed; ++k) listed = CharsMatch(text[i], chars[k], ignoreCase);
            if (!listed) kept.push_back(text[i]);
        }
        // Equal sizes mean nothing was removed; if everything was, Set frees the block and text
        // becomes null.
        if (static_cast<int>(kept.size()) != length) Set(kept.data(), static_cast<int>(kept.size()));
    }
};

template <typename Ch>
int Equal(const Ch* a, int aLength, const Ch* b, int bLength, bool ignoreCase) {
    if (b == nullptr) bLength = 0;
    if (bLength < 0) bLength = static_cast<int>(TextLength(b));
    if (aLength != bLength) return 0;
    // Two empty strings match without a look at a or b, which may be null.
    if (aLength == 0) return 1;
    return RangesMatch(a, b, static_cast<size_t>(aLength), ignoreCase) ? 1 : 0;
}

template <typename Ch>
int StartWith(const Ch* a, int aLength, const Ch* prefix, int prefixLength, bool ignoreCase) {
    if (prefix == nullptr) prefixLength = 0;
    if (prefixLength < 0) prefixLength = static_cast<int>(TextLength(prefix));
    // An empty or null prefix matches only an empty text.
    if (prefixLength == 0) return aLength == 0 ? 1 : 0;
    if (aLength < prefixLength) return 0;
    return RangesMatch(a, prefix, static_cast<size_t>(prefixLength), ignoreCase) ? 1 : 0;
}

}  // namespace string_core
