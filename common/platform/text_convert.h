#pragma once
// The "system code page" conversions: UTF-8 <-> UTF-32 (wchar_t), independent of the locale.
#include <string>

// Malformed UTF-8 sequences become U+FFFD, one per bad byte.
std::wstring Utf8ToWide(const char* text, size_t length);
// Returns false (and leaves out empty) for a value that is not a Unicode scalar value.
bool WideToUtf8(const wchar_t* text, size_t length, std::string& out);
