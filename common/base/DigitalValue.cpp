/*
 * Converts between text and packed arrays of the eleven number types. ParseDigitalArrayValue lets
 * SplitAtCharList find the pieces and hands them to DigtalStringToValue, which takes the real, hex
 * or decimal route and stores one element. AppendDigitalArrayValue walks the same packed layout
 * the other way and appends the finished text in one call. Both directions step through memory by
 * gDigitalTypeSize and move elements with memcpy, so the buffers need no particular alignment.
 */
#include "common/base/DigitalValue.h"

#include <charconv>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/CBaseStringA.h"
#include "common/base/string_split_internal.h"
#include "common/base/text_compare_internal.h"
#include "common/base/text_digits_internal.h"
#include "common/platform/c_locale_posix.h"

// Indexed by eDIGITAL_TYPE, so the order must follow the enum: entry 3 (INT16) is 2 bytes, entry
// 10 (DOUBLE) is 8. A wrong entry would shift every later element of a list.
const int gDigitalTypeSize[DIGITAL_TYPE_COUNT] = {1, 1, 4, 2, 2, 4, 4, 8, 8, 4, 8};

namespace {
template <typename T>
void Store(void* dest, T value) {
    // The size comes from T, so the caller's cast decides how many bytes of dest are written.
    std::memcpy(dest, &value, sizeof(value));
}

// Keeps the low bits of value in the element of the type (integer types only).
void StoreInteger(void* dest, unsigned type, uint64_t value) {
    // Signed and unsigned types of one width share a case because the cast keeps the same low
    // bits: -1 becomes 0xFF for types 0 and 1 alike.
    switch (type) {
        case 0: case 1: Store(dest, static_cast<uint8_t>(value)); break;
        case 3: case 4: Store(dest, static_cast<uint16_t>(value)); break;
        case 2: case 5: case 6: Store(dest, static_cast<uint32_t>(value)); break;
        // Types 7 and 8 land here. The real types must not, since a float element has room for
        // only four of these eight bytes.
        default: Store(dest, value); break;
    }
}

int32_t ClampToInt32(long long value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void ParseHexInteger(const char* text, size_t length, void* dest, unsigned type) {
    size_t i = 2;
    // The caller has checked the first prefix; a second one right behind it, as in "0x0x1F", is
    // skipped too. The length test keeps that look inside the text.
    if (length >= 4 && IsHexPrefix(text + 2)) i = 4;
    uint64_t value = 0;
    for (; i < length; ++i) {
        int d = HexDigitValue(text[i]);
        if (d < 0) break;
        // Unsigned overflow wraps, so of more than 16 digits the last 16 count. StoreInteger then
        // cuts to the element: "0x1FF" stores 0xFF in type 0.
        value = value * 16 + static_cast<unsigned>(d);
    }
    StoreInteger(dest, type, value);
}

void ParseDecimalInteger(const char* text, size_t length, void* dest, unsigned type) {
    // The C parsers read up to a terminator, but text may be a piece in the middle of a list, so
    // they get a bounded copy.
    BoundedText copy(text, length);
    // The signed parser would stop at INT64_MAX, so the upper half of the uint64 range needs the
    // unsigned one.
    if (type == 8) {
        Store(dest, static_cast<uint64_t>(std::strtoull(copy.c_str(), nullptr, 10)));
        return;
    }
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    // Type 6 must bypass the clamp, or 4000000000 would be stored as 2147483647. For the small
    // types the clamp comes before the cut: 300 in type 0 gives 44, while 3000000000 becomes
    // 0x7FFFFFFF and gives 255.
    if (type == 6 || type == 7)
        StoreInteger(dest, type, static_cast<uint64_t>(value));
    else
        StoreInteger(dest, type, static_cast<uint64_t>(static_cast<int64_t>(ClampToInt32(value))));
}

void AppendReal(std::string& text, double value) {
    // "%f" of the largest double needs 309 digits before the point.
    char digits[400];
    // Fixed format with precision 6 gives the digits of "%f" but does not consult the locale,
    // which snprintf would.
    std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) text.append(digits, r.ptr);
}

void AppendElement(std::string& text, int type, const unsigned char* element) {
    // The longest integer texts, INT64_MIN and UINT64_MAX, take 20 characters plus the terminator.
    char digits[32];
    int n = 0;
    switch (type) {
        case 0: { uint8_t v; std::memcpy(&v, element, 1); n = std::snprintf(digits, sizeof(digits), "%u", unsigned{v}); break; }
        case 1: { int8_t v; std::memcpy(&v, element, 1); n = std::snprintf(digits, sizeof(digits), "%d", int{v}); break; }
        case 2: case 5: { int32_t v; std::memcpy(&v, element, 4); n = std::snprintf(digits, sizeof(digits), "%d", v); break; }
        case 3: { int16_t v; std::memcpy(&v, element, 2); n = std::snprintf(digits, sizeof(digits), "%d", int{v}); break; }
        case 4: { uint16_t v; std::memcpy(&v, element, 2); n = std::snprintf(digits, sizeof(digits), "%u", unsigned{v}); break; }
        case 6: { uint32_t v; std::memcpy(&v, element, 4); n = std::snprintf(digits, sizeof(digits), "%u", v); break; }
        case 7: { int64_t v; std::memcpy(&v, element, 8); n = std::snprintf(digits, sizeof(digits), "%" PRId64, v); break; }
        case 8: { uint64_t v; std::memcpy(&v, element, 8); n = std::snprintf(digits, sizeof(digits), "%" PRIu64, v); break; }
        case 9: { float v; std::memcpy(&v, element, 4); AppendReal(text, v); return; }
        default: { double v; std::memcpy(&v, element, 8); AppendReal(text, v); return; }
    }
    if (n > 0) text.append(digits, static_cast<size_t>(n));
}
}  // namespace

void DigtalStringToValue(const char* text, int length, void* dest, unsigned int type) {
    if (type >= DIGITAL_TYPE_COUNT || dest == nullptr) return;
    // Null text counts as empty and still stores a zero, so dest is written whenever it is
    // non-null and the type is valid.
    const size_t n = text == nullptr ? 0 : (length < 0 ? TextLength(text) : static_cast<size_t>(length));
    if (type >= 9) {
        BoundedText copy(text == nullptr ? "" : text, n);
        const double value = PlatformStrtodC(copy.c_str(), nullptr);
        if (type == 9)
            Store(dest, static_cast<float>(value));
        else
            Store(dest, value);
        return;
    }
    // The prefix counts only at the very start. "-0x10" goes to the decimal parser, which stops at
    // the x and yields 0.
    if (n == 0)
        StoreInteger(dest, type, 0);
    else if (n >= 2 && IsHexPrefix(text))
        ParseHexInteger(text, n, dest, type);
    else
        ParseDecimalInteger(text, n, dest, type);
}

int ParseDigitalArrayValue(const char* text, int length, const char* separators, int separatorCount, int skipEmpty,
                           int type, void* dest, int maxCount) {
    if (text == nullptr) return 0;
    const size_t n = length < 0 ? TextLength(text) : static_cast<size_t>(length);
    if (n == 0) return 0;
    // An unknown type turns storing off but leaves counting on, because gDigitalTypeSize must not
    // be indexed with it.
    const bool store = dest != nullptr && type >= 0 && type < DIGITAL_TYPE_COUNT;
    unsigned char* element = static_cast<unsigned char*>(dest);
    int count = 0;
    // When storing, dest needs room for every piece reported here; a first call with a null dest
    // gives that number.
    SplitAtCharList(text, n, SeparatorSet<char>(separators, separatorCount), skipEmpty, maxCount, 0,
                    [&](size_t offset, size_t pieceLength) {
                        if (store) {
                            // A piece ends at its first terminator, as a cut copy would.
                            size_t used = TextLengthBounded(text + offset, pieceLength);
                            DigtalStringToValue(text + offset, static_cast<int>(used), element,
                                                static_cast<unsigned>(type));
                            element += gDigitalTypeSize[type];
                        }
                        ++count;
                    });
    return count;
}

void AppendDigitalArrayValue(CBaseStringA* out, const char* separator, int type, const void* values, int count) {
    if (out == nullptr || values == nullptr || count <= 0 || type < 0 || type >= DIGITAL_TYPE_COUNT) return;
    const unsigned char* element = static_cast<const unsigned char*>(values);
    std::string text;
    for (int i = 0; i < count; ++i, element += gDigitalTypeSize[type]) {
        // Separators go between elements only: 1, 2, 3 with ";" gives "1;2;3". A null separator
        // runs the numbers together.
        if (i > 0 && separator != nullptr) text.append(separator);
        AppendElement(text, type, element);
    }
    out->Append(text.data(), static_cast<int>(text.size()));
}
