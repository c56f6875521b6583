#pragma once
// Digit and prefix tests shared by the hex, number and encoding parsers (ASCII only, whole
// character values: a wide character never matches through its low bits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

template <typename Ch>
inline uint32_t CharValue(Ch c) {
    return static_cast<uint32_t>(static_cast<typename std::make_unsigned<Ch>::type>(c));
}

// 0..15 for a hex digit, else -1.
template <typename Ch>
inline int HexDigitValue(Ch c) {
    const uint32_t v = CharValue(c);
    if (v >= '0' && v <= '9') return static_cast<int>(v - '0');
    if (v >= 'a' && v <= 'f') return static_cast<int>(v - 'a' + 10);
    if (v >= 'A' && v <= 'F') return static_cast<int>(v - 'A' + 10);
    return -1;
}

// "0x" or "0X" at text[0..1]; the caller makes sure both characters are there.
template <typename Ch>
inline bool IsHexPrefix(const Ch* text) {
    return CharValue(text[0]) == '0' && (CharValue(text[1]) == 'x' || CharValue(text[1]) == 'X');
}

// A terminated copy of a text's first `length` characters, so that C runtime conversions never
// read past what the caller handed over. Short texts stay on the stack.
class BoundedText {
public:
    BoundedText(const char* text, size_t length) {
        if (length < sizeof(mSmall)) {
            for (size_t i = 0; i < length; ++i) mSmall[i] = text[i];
            mSmall[length] = 0;
            mText = mSmall;
        } else {
            mLarge.assign(text, length);
            mText = mLarge.c_str();
        }
    }
    BoundedText(const BoundedText&) = delete;
    BoundedText& operator=(const BoundedText&) = delete;
    const char* c_str() const { return mText; }

private:
    char mSmall[64];
    std::string mLarge;
    const char* mText;
};

// The C runtime's atoi on a terminated text, but clamped to int instead of undefined on overflow.
inline int AtoiClamped(const char* text) {
    long long v = std::strtoll(text, nullptr, 10);
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int>(v);
}
