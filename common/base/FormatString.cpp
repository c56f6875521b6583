#include "common/base/FormatString.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kInitialRoom = 1024;
// glibc's vswprintf gives -1 both for "too small" and for an unconvertible character; past
// this room the line is dropped instead of growing without end.
constexpr int kMaxWideRoom = 1 << 20;
}  // namespace

char* FormatStringValistA(int* outLength, const char* format, va_list args) {
    if (outLength != nullptr) *outLength = 0;
    if (format == nullptr) format = "";
    int room = kInitialRoom;
    for (;;) {
        char* text = static_cast<char*>(std::malloc(static_cast<size_t>(room)));
        if (text == nullptr) return nullptr;
        va_list copy;
        va_copy(copy, args);
        int result = std::vsnprintf(text, static_cast<size_t>(room), format, copy);
        va_end(copy);
        if (result < 0) {
            // C99 vsnprintf reports the needed length; a negative result is an encoding error.
            std::free(text);
            return nullptr;
        }
        if (result < room) {
            text[room - 1] = '\0';
            if (outLength != nullptr) *outLength = result;
            return text;
        }
        std::free(text);
        room = result + 1;
    }
}

wchar_t* FormatStringValistW(int* outLength, const wchar_t* format, va_list args) {
    if (outLength != nullptr) *outLength = 0;
    if (format == nullptr) format = L"";
    int room = kInitialRoom;
    for (;;) {
        auto* text = static_cast<wchar_t*>(std::malloc(static_cast<size_t>(room) * sizeof(wchar_t)));
        if (text == nullptr) return nullptr;
        va_list copy;
        va_copy(copy, args);
        int result = std::vswprintf(text, static_cast<size_t>(room), format, copy);
        va_end(copy);
        if (result >= 0 && result < room) {
            text[room - 1] = L'\0';
            if (outLength != nullptr) *outLength = result;
            return text;
        }
        std::free(text);
        if (room >= kMaxWideRoom) return nullptr;
        // Grow geometrically: the formatter does not say how much room it needs.
        room = result < 0 ? room * 2 : result + 1;
        if (room > kMaxWideRoom) room = kMaxWideRoom;
    }
}

char* FormatStringA(int* outLength, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* text = FormatStringValistA(outLength, format, args);
    va_end(args);
    return text;
}

wchar_t* FormatStringW(int* outLength, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    wchar_t* text = FormatStringValistW(outLength, format, args);
    va_end(args);
    return text;
}

void FreeFormatStringA(char* text) { std::free(text); }
void FreeFormatStringW(wchar_t* text) { std::free(text); }
