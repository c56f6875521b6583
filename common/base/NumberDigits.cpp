/*
 * Reads binary digit strings into integers and writes integers as fixed-width digits in a chosen
 * base. The exported functions only select the character type and result width for the two
 * templates. All arithmetic is unsigned, so excess digits wrap or drop out without an error.
 */
#include "common/base/NumberDigits.h"

#include "common/base/text_compare_internal.h"

namespace {
template <typename T, typename Ch>
T BinToValue(const Ch* text, int length) {
    if (text == nullptr) return 0;
    size_t n = length < 0 ? TextLength(text) : static_cast<size_t>(length);
    T value = 0;
    // "101" gives 5 and "12" gives 4; in eight bits "100000001" wraps to 1.
    for (size_t i = 0; i < n; ++i) {
        // Unchecked: any character adds its distance from '0', wrapping in T.
        value = static_cast<T>(value * 2u + static_cast<T>(static_cast<int64_t>(text[i]) - '0'));
    }
    return value;
}

// out needs digits + 1 characters. 255 in base 16 with 4 digits gives "00FF"; 300 in base 10 with
// 2 digits gives "00".
template <typename Ch>
void LongToChars(int value, Ch* out, int digits, int base) {
    if (out == nullptr) return;
    if (base < 2 || base > 36 || digits < 0) {
        out[0] = 0;
        return;
    }
    uint32_t rest = static_cast<uint32_t>(value);
    // Filling from the right puts the lowest digit last and leaves zeros in front once rest is 0.
    for (int i = digits - 1; i >= 0; --i) {
        const uint32_t d = rest % static_cast<uint32_t>(base);
        out[i] = static_cast<Ch>(d < 10 ? '0' + d : 'A' + d - 10);
        rest /= static_cast<uint32_t>(base);
    }
    out[digits] = 0;
}
}  // namespace

uint8_t BinStringToByteA(const char* text, int length) { return BinToValue<uint8_t>(text, length); }
uint8_t BinStringToByteW(const wchar_t* text, int length) { return BinToValue<uint8_t>(text, length); }
uint64_t BinStringToUINT64A(const char* text, int length) { return BinToValue<uint64_t>(text, length); }
uint64_t BinStringToUINT64W(const wchar_t* text, int length) { return BinToValue<uint64_t>(text, length); }

void ConvertLongToCharA(int value, char* out, int digits, int base) { LongToChars(value, out, digits, base); }
void ConvertLongToCharW(int value, wchar_t* out, int digits, int base) { LongToChars(value, out, digits, base); }
