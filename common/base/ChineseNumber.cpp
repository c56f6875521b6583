#include "common/base/ChineseNumber.h"

#include <string>
#include <vector>

namespace {
// Index 0..9 digits, 10 十, 11 百, 12 千, 13 万, 14 亿.
const wchar_t kWide[15] = {0x96F6, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03,
                           0x516B, 0x4E5D, 0x5341, 0x767E, 0x5343, 0x4E07, 0x4EBF};
// The same characters in GBK, high byte first.
const unsigned short kGbk[15] = {0xC1E3, 0xD2BB, 0xB6FE, 0xC8FD, 0xCBC4, 0xCEE5, 0xC1F9, 0xC6DF,
                                 0xB0CB, 0xBEC5, 0xCAAE, 0xB0D9, 0xC7A7, 0xCDF2, 0xD2DA};
enum { kTen = 10, kTenThousand = 13, kHundredMillion = 14 };

// Symbol indices of value: each group of four digits (亿, 万, units) with its unit, one 零 for
// every run of zeros between written digits, and 十 without 一 only at the very start.
std::vector<unsigned char> Symbols(int value) {
    std::vector<unsigned char> out;
    if (value == 0) {
        out.push_back(0);
        return out;
    }
    int digits[12] = {};
    for (int pos = 0, rest = value; rest > 0; ++pos, rest /= 10) digits[pos] = rest % 10;
    bool pendingZero = false;
    for (int pos = 11; pos >= 0; --pos) {
        const int d = digits[pos];
        const int inGroup = pos % 4;
        if (d == 0) {
            if (!out.empty()) pendingZero = true;
        } else {
            if (pendingZero) out.push_back(0);
            pendingZero = false;
            if (!(d == 1 && inGroup == 1 && out.empty())) out.push_back(static_cast<unsigned char>(d));
            if (inGroup > 0) out.push_back(static_cast<unsigned char>(kTen + inGroup - 1));
        }
        if (inGroup == 0 && pos > 0) {
            const bool groupWritten = digits[pos] + digits[pos + 1] + digits[pos + 2] + digits[pos + 3] > 0;
            if (groupWritten) out.push_back(static_cast<unsigned char>(pos == 8 ? kHundredMillion : kTenThousand));
        }
    }
    return out;
}

template <typename Ch>
int Deliver(const std::basic_string<Ch>& text, Ch* out, int outLength) {
    if (out != nullptr && outLength > 0) {
        if (static_cast<int>(text.size()) < outLength)
            text.copy(out, text.size()), out[text.size()] = 0;
        else
            out[0] = 0;
    }
    return static_cast<int>(text.size());
}
}  // namespace

int ConvertNumberToChineseNumberW(int value, wchar_t* out, int outLength) {
    std::wstring text;
    if (value >= 0)
        for (unsigned char s : Symbols(value)) text += kWide[s];
    return Deliver(text, out, outLength);
}

int ConvertNumberToChineseNumberA(int value, char* out, int outLength) {
    std::string text;
    if (value >= 0)
        for (unsigned char s : Symbols(value)) {
            text += static_cast<char>(kGbk[s] >> 8);
            text += static_cast<char>(kGbk[s] & 0xFF);
        }
    return Deliver(text, out, outLength);
}
