/*
 * Turns time text into numbers in two separate ways. The millisecond readers share ToMilliseconds,
 * which walks a bounded copy from colon to colon, sums in 64 bits and gives 0 as soon as a part is
 * missing, so 0 can mean a zero time or bad text. The calendar readers leave the parsing to the
 * scanf family and pass the fields that were read to StoreFields.
 */
#include "common/base/TimeText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/base/text_digits_internal.h"

namespace {
// Position of the first c in text[from..length), or -1.
int FindFrom(const char* text, int length, int from, char c) {
    // Also guards the subtraction below: a from beyond length would turn into a huge size_t.
    if (from >= length) return -1;
    const void* hit = std::memchr(text + from, c, static_cast<size_t>(length - from));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - text);
}

// Adds the fraction after the first of the two separators found from `from`; false when the
// fraction has no or more than three digits' room.
bool AddFraction(const char* text, int length, int from, char first, char second, int64_t* ms) {
    int sep = FindFrom(text, length, from, first);
    if (sep < 0) sep = FindFrom(text, length, from, second);
    // No separator means whole seconds, which is valid.
    if (sep < 0) return true;
    const int digits = length - (sep + 1);
    const int fraction = AtoiClamped(text + sep + 1);
    // The digit count sets the scale: ",4" adds 400, ",45" adds 450, ",456" adds 456.
    switch (digits) {
        case 1: *ms += int64_t{fraction} * 100; return true;
        case 2: *ms += int64_t{fraction} * 10; return true;
        case 3: *ms += fraction; return true;
        default: return false;
    }
}

int ToMilliseconds(const char* text, int length, bool withHours) {
    if (text == nullptr) return 0;
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    BoundedText copy(text, n);
    const char* t = copy.c_str();
    const int len = static_cast<int>(n);
    int64_t ms = 0;
    int pos = 0;
    if (withHours) {
        ms += int64_t{AtoiClamped(t)} * 3600000;
        const int colon = FindFrom(t, len, 0, ':');
        if (colon < 0) return 0;
        pos = colon + 1;
    }
    ms += int64_t{AtoiClamped(t + pos)} * 60000;
    const int colon = FindFrom(t, len, pos, ':');
    if (colon < 0) return 0;
    pos = colon + 1;
    ms += int64_t{AtoiClamped(t + pos)} * 1000;
    if (!AddFraction(t, len, pos, withHours ? ',' : '.', withHours ? '.' : ',', &ms)) return 0;
    // Totals past the int range keep their low 32 bits: 600 hours is 2160000000 ms and comes back
    // as -2134967296.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

void StoreFields(SYSTEMTIME* out, const short* fields, int count) {
    // The order matches the scan formats, not the struct, whose wDayOfWeek is skipped.
    WORD* targets[6] = {&out->wYear, &out->wMonth, &out->wDay, &out->wHour, &out->wMinute, &out->wSecond};
    for (int i = 0; i < count && i < 6; ++i) *targets[i] = static_cast<WORD>(fields[i]);
}
}  // namespace

int TimeStringToInt_HMS(const char* text, int length) { return ToMilliseconds(text, length, true); }
int TimeStringToInt_MS(const char* text, int length) { return ToMilliseconds(text, length, false); }

int StringToSystemTimeA(const char* text, SYSTEMTIME* out) {
    if (text == nullptr || out == nullptr) return 0;
    short f[6];
    int n = std::sscanf(text, "%04hd/%02hd/%02hd %02hd:%02hd:%02hd", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    // Empty text gives EOF, a negative count; f is uninitialised past n, so only n fields may be
    // stored.
    if (n < 0) n = 0;
    StoreFields(out, f, n);
    return n;
}

int StringToSystemTimeW(const wchar_t* text, SYSTEMTIME* out) {
    if (text == nullptr || out == nullptr) return 0;
    short f[6];
    int n = std::swscanf(text, L"%04hd/%02hd/%02hd %02hd:%02hd:%02hd", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    if (n < 0) n = 0;
    StoreFields(out, f, n);
    return n;
}
