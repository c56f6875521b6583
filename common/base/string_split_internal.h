#pragma once
// Splitting at separator characters, shared by the splitting functions (which cut a copy of
// the text in place) and the number-list parser (which reads the pieces where they are).
#include <cstddef>
#include <cstdint>

// Membership of a list of separator characters, compared as whole characters.
template <typename Ch>
class SeparatorSet {
public:
    SeparatorSet(const Ch* list, int count) : mList(list), mCount(list != nullptr && count > 0 ? count : 0) {
        for (bool& b : mByte) b = false;
        for (int i = 0; i < mCount; ++i) {
            const uint32_t v = Value(list[i]);
            if (v < 256) mByte[v] = true;
        }
    }
    bool Contains(Ch c) const {
        const uint32_t v = Value(c);
        if (v < 256) return mByte[v];
        for (int i = 0; i < mCount; ++i)
            if (mList[i] == c) return true;
        return false;
    }

private:
    static uint32_t Value(Ch c) {
        return sizeof(Ch) == 1 ? static_cast<uint8_t>(c) : static_cast<uint32_t>(c);
    }
    const Ch* mList;
    int mCount;
    bool mByte[256];
};

// Calls sink(offset, pieceLength) for each piece of text[0..length). With maxParts > 0 the piece
// that would make `held` reach maxParts is not cut: it takes the rest of the text, separators
// included (`held` counts the pieces the destination already holds). An empty last piece is
// never reported; other empty pieces only when skipEmpty is 0.
template <typename Ch, typename Sink>
void SplitAtCharList(const Ch* text, size_t length, const SeparatorSet<Ch>& separators, int skipEmpty,
                     int maxParts, int held, Sink&& sink) {
    size_t start = 0;
    for (size_t pos = 0; pos < length; ++pos) {
        if (!separators.Contains(text[pos])) continue;
        const size_t pieceLength = pos - start;
        if (pieceLength > 0 || skipEmpty == 0) {
            if (maxParts > 0 && held >= maxParts - 1) break;
            sink(start, pieceLength);
            ++held;
        }
        start = pos + 1;
    }
    if (start < length) sink(start, length - start);
}
