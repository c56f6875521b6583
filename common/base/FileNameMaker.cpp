/*
 * Builds file names as text in templates that serve both char and wchar_t, then copies the result
 * into the caller's buffer. The number, date and random builders follow the same course: prefix,
 * generated part, extension, then Store, which cuts the text to fit. The exported A and W
 * functions only choose the character type. The one piece of state kept here is the replaceable
 * clock, which the date names consult.
 */
#include "common/base/FileNameMaker.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/base/file_name_clock_internal.h"
#include "common/base/system_path_internal.h"
#include "common/base/text_compare_internal.h"
#include "common/platform/clock_posix.h"

namespace {
// Null stands for the platform's local time. Atomic, so one thread may change the clock while
// another builds a name.
std::atomic<FileNameClock> gClock{nullptr};

template <typename Ch>
using Text = std::basic_string<Ch>;

// Converts unit by unit, which is right only for ASCII; the callers pass snprintf output made of
// digits, "_" and "-".
template <typename Ch>
Text<Ch> Widen(const char* ascii) {
    return Text<Ch>(ascii, ascii + TextLength(ascii));
}

template <typename Ch>
bool HasDot(const Ch* s) {
    for (; *s != 0; ++s)
        if (*s == '.') return true;
    return false;
}

// A dot anywhere in ext suppresses the added one: "txt" becomes ".txt", but "tar.gz" is appended
// as it is. Unless emptyAddsNothing is set, an empty ext still leaves a trailing ".".
template <typename Ch>
void AppendExtension(Text<Ch>& text, const Ch* ext, bool emptyAddsNothing) {
    if (ext == nullptr || (emptyAddsNothing && *ext == 0)) return;
    if (!HasDot(ext)) text += Ch('.');
    text += ext;
}

// out needs room for kMaxPathChars characters plus the terminator. Longer text loses its end, so
// the extension goes first.
template <typename Ch>
void Store(Ch* out, const Text<Ch>& text) {
    size_t n = text.size() < kMaxPathChars ? text.size() : kMaxPathChars;
    text.copy(out, n);
    out[n] = 0;
}

template <typename Ch>
void ByNumber(Ch* out, const Ch* ext, const Ch* prefix, uint32_t number) {
    if (out == nullptr) return;
    Text<Ch> text = prefix == nullptr ? Text<Ch>() : Text<Ch>(prefix);
    // The longest result, "-2147483648", takes 11 characters and a terminator. 4294967295 comes
    // out as "-1".
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));  // printed signed, as "%d" does
    text += Widen<Ch>(digits);
    AppendExtension(text, ext, false);
    Store(out, text);
}

template <typename Ch>
void ByDate(Ch* out, const Ch* ext, const Ch* prefix, const Ch* suffix, int withDate, int withMilliseconds) {
    if (out == nullptr) return;
    SYSTEMTIME now;
    // Read once into a local, so that the null test and the call see the same pointer even if
    // SetFileNameClock runs in between.
    FileNameClock clock = gClock.load();
    if (clock != nullptr)
        clock(&now);
    else
        PlatformGetLocalTime(&now);
    char stamp[64];
    // n is where the next piece starts: after a date such as "2024_03_07_" it is 11, without a
    // date it stays 0 and the time opens the stamp.
    int n = 0;
    if (withDate) n = std::snprintf(stamp, sizeof stamp, "%04d_%02d_%02d_", now.wYear, now.wMonth, now.wDay);
    n += std::snprintf(stamp + n, sizeof stamp - n, "%02d_%02d_%02d", now.wHour, now.wMinute, now.wSecond);
    if (withMilliseconds) std::snprintf(stamp + n, sizeof stamp - n, "_%03d", now.wMilliseconds);
    Text<Ch> text = prefix == nullptr ? Text<Ch>() : Text<Ch>(prefix);
    text += Widen<Ch>(stamp);
    if (suffix != nullptr) text += suffix;
    AppendExtension(text, ext, true);
    Store(out, text);
}

// b % 7 picks the kind of character: 0 to 2 a lower-case letter, 3 to 5 an upper-case letter, 6 a
// digit, so digits are the rarest. A letter uses three rand() calls and a digit two; changing that
// order changes the names a given seed produces. A count of zero or less adds no characters.
template <typename Ch>
void ByRandom(Ch* out, const Ch* ext, const Ch* prefix, int count) {
    if (out == nullptr) return;
    Text<Ch> text = prefix == nullptr ? Text<Ch>() : Text<Ch>(prefix);
    for (int i = 0; i < count; ++i) {
        int a = std::rand();
        int b = std::rand();
        int kind = b % 7;
        if (kind <= 2)
            text += static_cast<Ch>('a' + std::rand() % 26);
        else if (kind == 6)
            text += static_cast<Ch>('0' + a % 10);
        else
            text += static_cast<Ch>('A' + std::rand() % 26);
    }
    AppendExtension(text, ext, false);
    Store(out, text);
}
}  // namespace

// Passing null goes back to the platform's local time.
void SetFileNameClock(FileNameClock clock) { gClock.store(clock); }

void GetFileNameByNumberA(char* out, const char* ext, const char* prefix, uint32_t number) {
    ByNumber(out, ext, prefix, number);
}
void GetFileNameByNumberW(wchar_t* out, const wchar_t* ext, const wchar_t* prefix, uint32_t number) {
    ByNumber(out, ext, prefix, number);
}
void GetFileNameByDateA(char* out, const char* ext, const char* prefix, const char* suffix, int, int withDate,
                        int withMilliseconds) {
    ByDate(out, ext, prefix, suffix, withDate, withMilliseconds);
}
void GetFileNameByDateW(wchar_t* out, const wchar_t* ext, const wchar_t* prefix, const wchar_t* suffix, int,
                        int withDate, int withMilliseconds) {
    ByDate(out, ext, prefix, suffix, withDate, withMilliseconds);
}
void GetFileNameByRandomA(char* out, const char* ext, const char* prefix, int count) {
    ByRandom(out, ext, prefix, count);
}
void GetFileNameByRandomW(wchar_t* out, const wchar_t* ext, const wchar_t* prefix, int count) {
    ByRandom(out, ext, prefix, count);
}
