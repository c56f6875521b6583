/*
 * Converts bytes and integers to and from hex text, with templates shared by the char and wchar_t
 * versions. Reading takes two paths: HexToValue gathers digits into one integer, while HexToBytes
 * and DecodePairs turn each pair of characters into a byte. Writing takes its lower-case digits
 * from kHexDigits. The exported functions check their pointers and pass the result on to a string,
 * a buffer object or raw memory.
 */
#include "common/base/HexString.h"

#include <string>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseStringW.h"
#include "common/base/text_compare_internal.h"
#include "common/base/text_digits_internal.h"

namespace {
const char kHexDigits[] = "0123456789abcdef";

// A negative length means terminated text, which is measured; any other length is used as given,
// without looking for a terminator.
template <typename Ch>
size_t ResolveLength(const Ch* text, int length) {
    return length < 0 ? TextLength(text) : static_cast<size_t>(length);
}

// A length of zero passes even with null text. The prefix is skipped only when something follows
// it, so "0x1f" passes but "0x" alone fails on its "x".
template <typename Ch>
int IsHexStringT(const Ch* text, int length) {
    if (length == 0) return 1;
    if (text == nullptr) return 0;
    size_t n = ResolveLength(text, length);
    size_t i = 0;
    if (n > 2 && IsHexPrefix(text)) i = 2;
    for (; i < n; ++i)
        if (HexDigitValue(text[i]) < 0) return 0;
    return 1;
}

// Stops at the first character that is not a digit and keeps what it has: "12g4" gives 0x12.
// Surplus digits push the highest ones out, so "1234" read as uint8_t gives 0x34. A bare "0x"
// gives 0.
template <typename T, typename Ch>
T HexToValue(const Ch* text, int length) {
    if (text == nullptr) return 0;
    size_t n = ResolveLength(text, length);
    size_t i = 0;
    if (n > 1 && IsHexPrefix(text)) i = 2;
    T value = 0;
    for (; i < n; ++i) {
        int d = HexDigitValue(text[i]);
        if (d < 0) break;
        value = static_cast<T>(value * 16u + static_cast<unsigned>(d));
    }
    return value;
}

// Byte i from characters 2i and 2i+1 of text[0..count*2).
template <typename Ch>
void DecodePairs(const Ch* text, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        const Ch* pair = text + 2 * i;
        uint8_t value = 0;
        if (!IsHexPrefix(pair)) {
            // A bad character ends only its own pair: "4g" gives 4, "g4" gives 0, and the next
            // pair is read as usual.
            for (int k = 0; k < 2; ++k) {
                int d = HexDigitValue(pair[k]);
                if (d < 0) break;
                value = static_cast<uint8_t>(value * 16 + d);
            }
        }
        out[i] = value;
    }
}

// Skips one leading prefix, then drops an odd last digit: "0xabc" leaves three characters, which
// make the single byte 0xab. Null text gives no bytes.
template <typename Ch>
std::vector<uint8_t> HexToBytes(const Ch* text, int length) {
    std::vector<uint8_t> bytes;
    if (text == nullptr) return bytes;
    size_t n = ResolveLength(text, length);
    if (n >= 2 && IsHexPrefix(text)) {
        text += 2;
        n -= 2;
    }
    bytes.resize(n / 2);
    DecodePairs(text, bytes.size(), bytes.data());
    return bytes;
}

// The high half of each byte comes first, so 0x1f becomes "1f". Here a negative length is not
// measured but gives empty text, as zero does.
template <typename Ch>
std::basic_string<Ch> BytesToHex(const uint8_t* bytes, int length) {
    std::basic_string<Ch> text;
    if (length <= 0) return text;
    text.resize(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i) {
        text[2 * i] = static_cast<Ch>(kHexDigits[bytes[i] >> 4]);
        text[2 * i + 1] = static_cast<Ch>(kHexDigits[bytes[i] & 0x0F]);
    }
    return text;
}
}  // namespace

int IsHexCharA(char c) { return HexDigitValue(c) >= 0 ? 1 : 0; }
int IsHexCharW(wchar_t c) { return HexDigitValue(c) >= 0 ? 1 : 0; }
int IsHexStringA(const char* text, int length) { return IsHexStringT(text, length); }
int IsHexStringW(const wchar_t* text, int length) { return IsHexStringT(text, length); }

// Writes exactly two characters and no terminator, and returns the first of them; a null out gives
// 0.
char ByteToHexA(uint8_t value, char* out) {
    if (out == nullptr) return 0;
    out[0] = kHexDigits[value >> 4];
    out[1] = kHexDigits[value & 0x0F];
    return out[0];
}

wchar_t ByteToHexW(uint8_t value, wchar_t* out) {
    if (out == nullptr) return 0;
    out[0] = static_cast<wchar_t>(kHexDigits[value >> 4]);
    out[1] = static_cast<wchar_t>(kHexDigits[value & 0x0F]);
    return out[0];
}

// Null bytes leave out as it was, whereas a length of zero or less hands it an empty text.
void BufferToHexStringA(const uint8_t* bytes, int length, CBaseStringA* out) {
    if (bytes == nullptr || out == nullptr) return;
    std::string text = BytesToHex<char>(bytes, length);
    out->Set(text.data(), static_cast<int>(text.size()));
}

void BufferToHexStringW(const uint8_t* bytes, int length, CBaseStringW* out) {
    if (bytes == nullptr || out == nullptr) return;
    std::wstring text = BytesToHex<wchar_t>(bytes, length);
    out->Set(text.data(), static_cast<int>(text.size()));
}

uint8_t HexStringToByteA(const char* text, int length) { return HexToValue<uint8_t>(text, length); }
uint8_t HexStringToByteW(const wchar_t* text, int length) { return HexToValue<uint8_t>(text, length); }
uint32_t HexStringToUint32A(const char* text, int length) { return HexToValue<uint32_t>(text, length); }
uint32_t HexStringToUint32W(const wchar_t* text, int length) { return HexToValue<uint32_t>(text, length); }
uint64_t HexStringToUint64A(const char* text, int length) { return HexToValue<uint64_t>(text, length); }
uint64_t HexStringToUint64W(const wchar_t* text, int length) { return HexToValue<uint64_t>(text, length); }

// The text is decoded into a separate vector before out is touched, so it may lie in out's own
// storage. SetAvailSize(0) runs even when nothing was decoded, as with null text.
void HexStringToBufferA(const char* text, int length, CBaseBuffer* out) {
    if (out == nullptr) return;
    std::vector<uint8_t> bytes = HexToBytes(text, length);
    out->SetAvailSize(0);
    if (!bytes.empty()) out->SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void HexStringToBufferW(const wchar_t* text, int length, CBaseBuffer* out) {
    if (out == nullptr) return;
    std::vector<uint8_t> bytes = HexToBytes(text, length);
    out->SetAvailSize(0);
    if (!bytes.empty()) out->SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The decoded bytes are passed with their count, so a zero byte does not end them: "410042" hands
// over three bytes.
void HexStringToStringA(const char* text, int length, CBaseStringA* out) {
    if (out == nullptr) return;
    std::vector<uint8_t> bytes = HexToBytes(text, length);
    out->Set(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Only the hex text is wide; the decoded bytes still go into a narrow string.
void HexStringToStringW(const wchar_t* text, int length, CBaseStringA* out) {
    if (out == nullptr) return;
    std::vector<uint8_t> bytes = HexToBytes(text, length);
    out->Set(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Unlike HexToBytes, this skips no prefix: "0x41" writes two bytes, 0 and 0x41. An odd length
// writes nothing. out must have room for half as many bytes as there are characters.
void StringFromHexA(const char* text, int length, uint8_t* out) {
    if (text == nullptr || out == nullptr) return;
    size_t n = ResolveLength(text, length);
    if (n % 2 != 0) return;
    DecodePairs(text, n / 2, out);
}
