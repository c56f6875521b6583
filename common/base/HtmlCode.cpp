/*
 * Replaces decimal and hexadecimal character references in narrow text by the wide characters they
 * name. One forward walk appends the stretch before each "&#", parses the number that follows,
 * checks its range and resumes after the ";". A bad number becomes U+FFFD and does not stop the
 * walk.
 */
#include "common/base/HtmlCode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/CBaseStringW.h"
#include "common/base/text_digits_internal.h"

namespace {
const uint64_t kTooBig = 0x110000;

// Hex digits from text, saturating past the Unicode range.
uint64_t ReadHex(const char* text) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    uint64_t value = 0;
    // Growth stops once value reaches kTooBig, so a long run of digits can't wrap back into the
    // valid range.
    for (int d; (d = HexDigitValue(*text)) >= 0; ++text)
        if (value < kTooBig) value = value * 16 + static_cast<unsigned>(d);
    return value;
}

wchar_t ToCharacter(int64_t value) {
    if (value <= 0 || value >= static_cast<int64_t>(kTooBig) || (value >= 0xD800 && value <= 0xDFFF))
        return static_cast<wchar_t>(0xFFFD);
    return static_cast<wchar_t>(value);
}
}  // namespace

void HtmlCodeToString(const char* text, int length, CBaseStringW* out) {
    if (text == nullptr || out == nullptr || length == 0) return;
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // The searches below need a terminator, which text may lack when length is given.
    const std::string copy(text, n);
    const char* s = copy.c_str();
    for (;;) {
        const char* ref = std::strstr(s, "&#");
        out->Append(s, static_cast<int>(ref == nullptr ? std::strlen(s) : static_cast<size_t>(ref - s)));
        if (ref == nullptr) break;
        const char* end = std::strchr(ref + 2, ';');
        if (end == nullptr) break;
        const char* digits = ref + 2;
        int64_t value;
        if (*digits == 'x')
            value = static_cast<int64_t>(ReadHex(digits + 1));
        else
            value = std::strtoll(digits, nullptr, 10);
        // A reference without digits, such as "&#;", parses as 0 and so gives U+FFFD.
        out->Append(ToCharacter(value));
        s = end + 1;
    }
}
