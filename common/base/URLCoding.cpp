/*
 * Converts bytes to and from URL form encoding. Both directions resolve the length first, build
 * the whole result in a local string and append it to out in one call, so text has been read
 * completely before out changes.
 */
#include "common/base/URLCoding.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/CBaseStringA.h"

namespace {
bool KeptAsIs(unsigned char c) {
    return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

size_t Resolve(const char* text, int length) { return length < 0 ? std::strlen(text) : static_cast<size_t>(length); }
}  // namespace

void EncodeURL(const char* text, int length, CBaseStringA* out) {
    if (text == nullptr || out == nullptr) return;
    static const char kDigits[] = "0123456789ABCDEF";
    const size_t n = Resolve(text, length);
    std::string encoded;
    encoded.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, because c >> 4 of a negative char would index before kDigits; byte 0xE9
        // becomes "%E9".
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (KeptAsIs(c)) {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kDigits[c >> 4];
            encoded += kDigits[c & 0x0F];
        }
    }
    out->Append(encoded.data(), static_cast<int>(encoded.size()));
}

void DecodeURL(const char* text, int length, CBaseStringA* out) {
    if (text == nullptr || out == nullptr) return;
    const size_t n = Resolve(text, length);
    std::string decoded;
    decoded.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            // i < n holds here, so the subtraction cannot wrap; "ab%4" decodes to "ab".
            if (n - i - 1 < 2) break;
            // Exactly the two characters are converted, nothing after them.
            const char pair[3] = {text[i + 1], text[i + 2], 0};
            // A pair without hex digits reads as 0, so "%zz" yields a zero byte.
            decoded += static_cast<char>(std::strtoul(pair, nullptr, 16) & 0xFF);
            i += 2;
        } else {
            decoded += c;
        }
    }
    out->Append(decoded.data(), static_cast<int>(decoded.size()));
}
