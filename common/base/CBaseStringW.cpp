/*
 * Implements the wide string as a thin layer over string_core, which works on the object's
 * pointer, length and capacity. Narrow input first becomes a temporary std::wstring and then takes
 * the same path as wide input. Formatting builds the whole text in a separate buffer before the
 * string is touched. The single-character and object overloads forward to the ones that take a
 * pointer and a length.
 */
#include "common/base/CBaseStringW.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "common/base/CBaseStringA.h"
#include "common/base/FormatString.h"
#include "common/base/StringFunctions.h"
#include "common/base/string_core_internal.h"
#include "common/base/width_convert_internal.h"

using Body = string_core::Body<wchar_t>;
// Builds a temporary Body over the object's own fields for one call. Its changes must reach those
// fields: ReAlloc, for example, reads mCapability right after BODY.Resize.
#define BODY Body{mpString, mLength, mCapability}

namespace {
const wchar_t kEmpty[1] = {0};

// Returns empty text both for a failed format and for one that yields nothing, so the caller
// cannot tell them apart. The narrow buffer is freed only after it has been converted.
std::wstring FormatNarrow(const char* format, va_list args) {
    int length = 0;
    char* narrow = FormatStringValistA(&length, format, args);
    if (narrow == nullptr) return std::wstring();
    std::wstring wide = ToWideText(narrow, length);
    FreeFormatStringA(narrow);
    return wide;
}

// Formats in the string's own width and hands the text to store; nothing when formatting fails.
template <class Store>
void FormatInto(const wchar_t* format, va_list args, Store store) {
    int length = 0;
    wchar_t* text = FormatStringValistW(&length, format, args);
    if (text == nullptr) return;
    store(text, length);
    FreeFormatStringW(text);
}

// Here store runs even after a failed format, with empty text and length 0, so Format then stores
// empty text and AppendFormat adds none.
template <class Store>
void FormatInto(const char* format, va_list args, Store store) {
    std::wstring text = FormatNarrow(format, args);
    store(text.data(), static_cast<int>(text.size()));
}
}  // namespace

CBaseStringW::CBaseStringW() : mpString(nullptr), mLength(0), mCapability(0) {}
// The default constructor has to run first, because BODY.Set works on the existing fields, which
// must already be null and 0. In the pointer versions a null object leaves them so.
CBaseStringW::CBaseStringW(const CBaseStringW& other) : CBaseStringW() { Set(&other); }
CBaseStringW::CBaseStringW(const CBaseStringW* other) : CBaseStringW() { Set(other); }
CBaseStringW::CBaseStringW(const CBaseStringA& other) : CBaseStringW() { Set(&other); }
CBaseStringW::CBaseStringW(const CBaseStringA* other) : CBaseStringW() { Set(other); }
CBaseStringW::CBaseStringW(const wchar_t* text, int len) : CBaseStringW() { Set(text, len); }
CBaseStringW::CBaseStringW(const char* text, int len) : CBaseStringW() { Set(text, len); }
CBaseStringW::~CBaseStringW() { FreeInternal(); }

CBaseStringW& CBaseStringW::operator=(const CBaseStringW& other) {
    Set(&other);
    return *this;
}

void CBaseStringW::Set(wchar_t c) { BODY.Set(&c, 1); }
// &c is a char pointer, so this takes the narrow overload with its conversion. One byte is a whole
// UTF-8 character only up to 0x7F.
void CBaseStringW::Set(char c) { Set(&c, 1); }
void CBaseStringW::Set(const wchar_t* text, int len) { BODY.Set(text, len); }
// The stored length comes from the converted text, not from len, because the counts differ: the
// two UTF-8 bytes of "é" become one wchar_t.
void CBaseStringW::Set(const char* text, int len) {
    std::wstring wide = ToWideText(text, len);
    BODY.Set(wide.data(), static_cast<int>(wide.size()));
}
// A null object leaves the current text as it is rather than clearing it.
void CBaseStringW::Set(const CBaseStringW* other) {
    if (other == nullptr) return;
    BODY.Set(other->GetString(), other->GetLength());
}
void CBaseStringW::Set(const CBaseStringA* other) {
    if (other == nullptr) return;
    Set(other->GetString(), other->GetLength());
}

void CBaseStringW::Append(wchar_t c) { AppendInternal(&c, 1); }
void CBaseStringW::Append(char c) { AppendInternal(&c, 1); }
void CBaseStringW::Append(const wchar_t* text, int len) { AppendInternal(text, len); }
void CBaseStringW::Append(const char* text, int len) { AppendInternal(text, len); }

// Null adds nothing. Any negative len, not just -1, means the text runs to its terminator and is
// measured here, so BODY.Append gets a real count.
void CBaseStringW::AppendInternal(const wchar_t* text, int len) {
    if (text == nullptr) return;
    if (len < 0) len = static_cast<int>(TextLength(text));
    BODY.Append(text, len);
}

void CBaseStringW::AppendInternal(const char* text, int len) {
    if (text == nullptr) return;
    std::wstring wide = ToWideText(text, len);
    BODY.Append(wide.data(), static_cast<int>(wide.size()));
}

// The arguments may point into this string: in s.Format(L"%ls!", s.GetString()) the result is
// complete in its own buffer before BODY.Set replaces the old text.
void CBaseStringW::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args, [this](const wchar_t* text, int length) { BODY.Set(text, length); });
    va_end(args);
}

void CBaseStringW::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args, [this](const wchar_t* text, int length) { BODY.Set(text, length); });
    va_end(args);
}

void CBaseStringW::AppendFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args, [this](const wchar_t* text, int length) { BODY.Append(text, length); });
    va_end(args);
}

void CBaseStringW::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args, [this](const wchar_t* text, int length) { BODY.Append(text, length); });
    va_end(args);
}

// Replacing works on the wide text itself: with UTF-8 as the code page the narrow round trip
// would give the same result for every valid text.
void CBaseStringW::Replace(const wchar_t* find, int findLen, const wchar_t* replacement, int replacementLen,
                           int ignoreCase) {
    if (findLen == 0) return;
    BODY.Replace(find, findLen, replacement, replacementLen, ignoreCase != 0);
}

void CBaseStringW::Replace(const char* find, int findLen, const char* replacement, int replacementLen,
                           int ignoreCase) {
    // A null replacement cancels the whole call; it is not read as an empty one.
    if (find == nullptr || replacement == nullptr || findLen == 0) return;
    // Any negative length becomes -1 for ToWideText. Body gets sizes in wchar_t, not bytes: a find
    // of "é" with findLen 2 arrives with length 1.
    std::wstring f = ToWideText(find, findLen < 0 ? -1 : static_cast<int>(TextLengthBounded(find, findLen)));
    std::wstring r = ToWideText(
        replacement, replacementLen < 0 ? -1 : static_cast<int>(TextLengthBounded(replacement, replacementLen)));
    BODY.Replace(f.c_str(), static_cast<int>(f.size()), r.c_str(), static_cast<int>(r.size()), ignoreCase != 0);
}

void CBaseStringW::RemoveCharList(const wchar_t* chars, int count, int ignoreCase) {
    BODY.RemoveCharList(chars, count, ignoreCase != 0);
}

void CBaseStringW::RemoveCharList(const char* chars, int count, int ignoreCase) {
    if (chars == nullptr) return;
    // count is in bytes. Converting the list as a whole keeps a multi-byte character together, so
    // "é" becomes one entry and not two.
    std::wstring list = ToWideText(chars, count);
    BODY.RemoveCharList(list.data(), static_cast<int>(list.size()), ignoreCase != 0);
}

void CBaseStringW::Trunk(int len) { BODY.Trunk(len); }
// Works in place and leaves mLength alone, so the case change must not alter the number of
// wchar_t.
void CBaseStringW::ToLower() { ToLowerStringW(mpString); }
void CBaseStringW::ToUpper() { ToUpperStringW(mpString); }
// Without a buffer the answer is 0, so an unset string counts as neither digits nor letters.
int CBaseStringW::IsDigit() const { return mpString == nullptr ? 0 : IsDigitStringW(mpString); }
int CBaseStringW::IsAlpha() const { return mpString == nullptr ? 0 : IsAlphaStringW(mpString); }

int CBaseStringW::Equal(wchar_t c, int ignoreCase) const { return Equal(&c, 1, ignoreCase); }
int CBaseStringW::Equal(char c, int ignoreCase) const { return Equal(&c, 1, ignoreCase); }
// GetString is used instead of mpString so that string_core gets a valid pointer even without a
// buffer.
int CBaseStringW::Equal(const wchar_t* text, int len, int ignoreCase) const {
    return string_core::Equal(GetString(), mLength, text, len, ignoreCase != 0);
}
int CBaseStringW::Equal(const char* text, int len, int ignoreCase) const {
    std::wstring wide = ToWideText(text, len);
    return Equal(wide.data(), static_cast<int>(wide.size()), ignoreCase);
}
// Null is unequal to everything, an empty string included. The same object is equal without
// reading its text.
int CBaseStringW::Equal(const CBaseStringW* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    if (other == this) return 1;
    return Equal(other->GetString(), other->GetLength(), ignoreCase);
}
int CBaseStringW::Equal(const CBaseStringA* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    return Equal(other->GetString(), other->GetLength(), ignoreCase);
}

int CBaseStringW::StartWith(wchar_t c, int ignoreCase) const { return StartWith(&c, 1, ignoreCase); }
int CBaseStringW::StartWith(char c, int ignoreCase) const { return StartWith(&c, 1, ignoreCase); }
int CBaseStringW::StartWith(const wchar_t* text, int len, int ignoreCase) const {
    return string_core::StartWith(GetString(), mLength, text, len, ignoreCase != 0);
}
int CBaseStringW::StartWith(const char* text, int len, int ignoreCase) const {
    std::wstring wide = ToWideText(text, len);
    return StartWith(wide.data(), static_cast<int>(wide.size()), ignoreCase);
}
// A string starts with itself, so the same object answers 1 at once, even when empty.
int CBaseStringW::StartWith(const CBaseStringW* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    if (other == this) return 1;
    return StartWith(other->GetString(), other->GetLength(), ignoreCase);
}
int CBaseStringW::StartWith(const CBaseStringA* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    return StartWith(other->GetString(), other->GetLength(), ignoreCase);
}

// Never returns null. The result can point to the object's own buffer, so a later change or Free
// may make it stale.
const wchar_t* CBaseStringW::GetString() const { return mpString != nullptr ? mpString : kEmpty; }
int CBaseStringW::GetLength() const { return mLength; }
void CBaseStringW::Free() { FreeInternal(); }
void CBaseStringW::FreeInternal() { BODY.Free(); }

wchar_t* CBaseStringW::ReAlloc(int need, int& newCapacity) {
    wchar_t* old = nullptr;
    if (!BODY.Resize(need, &old)) {
        newCapacity = mCapability;
        return nullptr;
    }
    newCapacity = mCapability;
    return old;  // the block the caller frees
}

int CBaseStringW::IncreaseCapability(int capacity, int need) {
    return string_core::IncreaseCapability(capacity, need);
}
int CBaseStringW::DecreaseCapability(int capacity, int need) {
    return string_core::DecreaseCapability(capacity, need);
}
