/*
 * Converts configuration numbers by scanning the characters itself, so neither the locale nor
 * special notations affect the result. The integer reader accumulates digits up to a limit; the
 * floating-point reader first marks out a decimal token, then has std::from_chars convert just
 * that range.
 */
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "dataprocess/parameter/RadarConfigNumbers_internal.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t pos) {
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}
}  // namespace

int RadarConfig_ReadDecimal(std::string_view text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    int64_t value = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Stopping at the limit keeps the 64-bit value from overflowing on long digit runs:
        // "99999999999" gives 2147483647, with a minus sign -2147483648.
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

double RadarConfig_ReadFloat(std::string_view text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const size_t start = pos;
    size_t end = SkipDigits(text, pos);
    bool digits = end > start;
    if (end < text.size() && text[end] == '.') {
        const size_t fractionEnd = SkipDigits(text, end + 1);
        digits = digits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    // A lone "-" or "." ends here, while ".5" and "5." pass.
    if (!digits) return 0.0;
    // An exponent counts only when a digit follows its marker and sign.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        const size_t exponentEnd = SkipDigits(text, e);
        if (exponentEnd > e) end = exponentEnd;
    }
    double value = 0.0;
    // The sign is left out of the range since from_chars rejects a leading '+'. A value such as
    // 1e999 reports an error and gives 0.0.
    const std::from_chars_result r =
        std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return negative ? -value : value;
}

double RadarConfig_FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }
