/*
 * Holds narrow text in three fields (block, length, capacity) and leaves the work on them to
 * string_core, reached through BODY. Wide input is first turned into a temporary narrow string,
 * then takes the same path as narrow input, so the object itself stores only char. Formatting
 * likewise builds its full text apart from the string before storing it. A null string object
 * passed to Set, Equal or StartWith is tolerated: Set leaves the text alone and the comparisons
 * answer 0.
 */
#include "common/base/CBaseStringA.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "common/base/CBaseStringW.h"
#include "common/base/FormatString.h"
#include "common/base/StringFunctions.h"
#include "common/base/string_core_internal.h"
#include "common/base/width_convert_internal.h"

using Body = string_core::Body<char>;
// Builds a Body over this object's own fields at each use, so it works only where those members
// are in scope. Changes must reach the fields themselves: ReAlloc reads mCapability right after
// calling Resize.
#define BODY Body{mpString, mLength, mCapability}

namespace {
// Gives GetString something to point at when the string has no block, so its callers get a
// terminated text and not null.
const char kEmpty[1] = {0};

// The wide text is a separate allocation that must go back through FreeFormatStringW once
// converted. When formatting yields null, the result is an empty string.
std::string FormatWide(const wchar_t* format, va_list args) {
    int length = 0;
    wchar_t* wide = FormatStringValistW(&length, format, args);
    if (wide == nullptr) return std::string();
    std::string narrow = ToNarrowText(wide, length);
    FreeFormatStringW(wide);
    return narrow;
}

// Formats in the string's own width and hands the text to store; nothing when formatting fails.
template <class Store>
void FormatInto(const char* format, va_list args, Store store) {
    int length = 0;
    char* text = FormatStringValistA(&length, format, args);
    if (text == nullptr) return;
    store(text, length);
    FreeFormatStringA(text);
}

// An empty result is still handed to store, so a wide Format that yields no text sets the string
// to length 0, whereas the narrow overload skips store when it gets null.
template <class Store>
void FormatInto(const wchar_t* format, va_list args, Store store) {
    std::string text = FormatWide(format, args);
    store(text.data(), static_cast<int>(text.size()));
}
}  // namespace

CBaseStringA::CBaseStringA() : mpString(nullptr), mLength(0), mCapability(0) {}
// The converting and copying constructors run the default one first, because Set works on the
// existing fields and needs them to be null and zero. If the source pointer is null, the string
// simply stays empty.
CBaseStringA::CBaseStringA(const CBaseStringA& other) : CBaseStringA() { Set(&other); }
CBaseStringA::CBaseStringA(const CBaseStringA* other) : CBaseStringA() { Set(other); }
CBaseStringA::CBaseStringA(const CBaseStringW& other) : CBaseStringA() { Set(&other); }
CBaseStringA::CBaseStringA(const CBaseStringW* other) : CBaseStringA() { Set(other); }
CBaseStringA::CBaseStringA(const char* text, int len) : CBaseStringA() { Set(text, len); }
CBaseStringA::CBaseStringA(const wchar_t* text, int len) : CBaseStringA() { Set(text, len); }
CBaseStringA::~CBaseStringA() { FreeInternal(); }

CBaseStringA& CBaseStringA::operator=(const CBaseStringA& other) {
    Set(&other);
    return *this;
}

void CBaseStringA::Set(char c) { BODY.Set(&c, 1); }
// The address of a wchar_t selects the wide overload, which converts it. The length of 1 is needed
// because a lone character has no terminator.
void CBaseStringA::Set(wchar_t c) { Set(&c, 1); }
void CBaseStringA::Set(const char* text, int len) { BODY.Set(text, len); }
void CBaseStringA::Set(const wchar_t* text, int len) {
    std::string narrow = ToNarrowText(text, len);
    // The length passed on is that of the converted text, since len counts wide characters and the
    // narrow form may differ in size.
    BODY.Set(narrow.data(), static_cast<int>(narrow.size()));
}
void CBaseStringA::Set(const CBaseStringA* other) {
    if (other == nullptr) return;
    BODY.Set(other->GetString(), other->GetLength());
}
void CBaseStringA::Set(const CBaseStringW* other) {
    if (other == nullptr) return;
    Set(other->GetString(), other->GetLength());
}

void CBaseStringA::Append(char c) { AppendInternal(&c, 1); }
void CBaseStringA::Append(wchar_t c) { AppendInternal(&c, 1); }
void CBaseStringA::Append(const char* text, int len) { AppendInternal(text, len); }
void CBaseStringA::Append(const wchar_t* text, int len) { AppendInternal(text, len); }

void CBaseStringA::AppendInternal(const char* text, int len) {
    if (text == nullptr) return;
    // A negative length means the text is terminated and is measured here, so BODY.Append receives
    // an explicit count. TextLength must not see null, hence the check before it.
    if (len < 0) len = static_cast<int>(TextLength(text));
    BODY.Append(text, len);
}

void CBaseStringA::AppendInternal(const wchar_t* text, int len) {
    if (text == nullptr) return;
    std::string narrow = ToNarrowText(text, len);
    BODY.Append(narrow.data(), static_cast<int>(narrow.size()));
}

void CBaseStringA::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The text is complete before BODY.Set changes the block, so an argument may point into this
    // same string, as in Format("%s", s.GetString()).
    FormatInto(format, args, [this](const char* text, int length) { BODY.Set(text, length); });
    va_end(args);
}

void CBaseStringA::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args, [this](const char* text, int length) { BODY.Set(text, length); });
    va_end(args);
}

void CBaseStringA::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Same path as Format, except that the finished text goes behind the present one.
    FormatInto(format, args, [this](const char* text, int length) { BODY.Append(text, length); });
    va_end(args);
}

void CBaseStringA::AppendFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(format, args, [this](const char* text, int length) { BODY.Append(text, length); });
    va_end(args);
}

void CBaseStringA::Replace(const char* find, int findLen, const char* replacement, int replacementLen,
                           int ignoreCase) {
    // An empty search text matches nothing in particular, so the call ends here and the string
    // stays as it is. Negative lengths pass through to BODY.Replace.
    if (findLen == 0) return;
    BODY.Replace(find, findLen, replacement, replacementLen, ignoreCase != 0);
}

void CBaseStringA::Replace(const wchar_t* find, int findLen, const wchar_t* replacement, int replacementLen,
                           int ignoreCase) {
    if (find == nullptr || replacement == nullptr || findLen == 0) return;
    // Null pointers have to be ruled out first, because both texts are measured or converted here.
    // A negative length goes on as -1, and a given one is first passed through TextLengthBounded.
    // The matching then runs on the narrow forms, with their own sizes.
    std::string f = ToNarrowText(find, findLen < 0 ? -1 : static_cast<int>(TextLengthBounded(find, findLen)));
    std::string r = ToNarrowText(
        replacement, replacementLen < 0 ? -1 : static_cast<int>(TextLengthBounded(replacement, replacementLen)));
    BODY.Replace(f.c_str(), static_cast<int>(f.size()), r.c_str(), static_cast<int>(r.size()), ignoreCase != 0);
}

void CBaseStringA::RemoveCharList(const char* chars, int count, int ignoreCase) {
    BODY.RemoveCharList(chars, count, ignoreCase != 0);
}

void CBaseStringA::RemoveCharList(const wchar_t* chars, int count, int ignoreCase) {
    if (chars == nullptr) return;
    std::string list = ToNarrowText(chars, count);
    BODY.RemoveCharList(list.data(), static_cast<int>(list.size()), ignoreCase != 0);
}

void CBaseStringA::Trunk(int len) { BODY.Trunk(len); }
void CBaseStringA::ToLower() { ToLowerStringA(mpString); }
void CBaseStringA::ToUpper() { ToUpperStringA(mpString); }
// Without a block the answer is 0, and the check function is not called with null.
int CBaseStringA::IsDigit() const { return mpString == nullptr ? 0 : IsDigitStringA(mpString); }
int CBaseStringA::IsAlpha() const { return mpString == nullptr ? 0 : IsAlphaStringA(mpString); }

int CBaseStringA::Equal(char c, int ignoreCase) const { return Equal(&c, 1, ignoreCase); }
int CBaseStringA::Equal(wchar_t c, int ignoreCase) const { return Equal(&c, 1, ignoreCase); }
int CBaseStringA::Equal(const char* text, int len, int ignoreCase) const {
    // GetString supplies an empty text when there is no block, so the comparison has a valid left
    // side even for a string that was never set.
    return string_core::Equal(GetString(), mLength, text, len, ignoreCase != 0);
}
int CBaseStringA::Equal(const wchar_t* text, int len, int ignoreCase) const {
    std::string narrow = ToNarrowText(text, len);
    return Equal(narrow.data(), static_cast<int>(narrow.size()), ignoreCase);
}
// Null equals nothing, not even an empty string. Comparing a string with itself is answered at
// once, without reading the text.
int CBaseStringA::Equal(const CBaseStringA* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    if (other == this) return 1;
    return Equal(other->GetString(), other->GetLength(), ignoreCase);
}
int CBaseStringA::Equal(const CBaseStringW* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    return Equal(other->GetString(), other->GetLength(), ignoreCase);
}

int CBaseStringA::StartWith(char c, int ignoreCase) const { return StartWith(&c, 1, ignoreCase); }
int CBaseStringA::StartWith(wchar_t c, int ignoreCase) const { return StartWith(&c, 1, ignoreCase); }
int CBaseStringA::StartWith(const char* text, int len, int ignoreCase) const {
    return string_core::StartWith(GetString(), mLength, text, len, ignoreCase != 0);
}
int CBaseStringA::StartWith(const wchar_t* text, int len, int ignoreCase) const {
    std::string narrow = ToNarrowText(text, len);
    return StartWith(narrow.data(), static_cast<int>(narrow.size()), ignoreCase);
}
int CBaseStringA::StartWith(const CBaseStringA* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    // A string starts with itself, even when it is empty.
    if (other == this) return 1;
    return StartWith(other->GetString(), other->GetLength(), ignoreCase);
}
int CBaseStringA::StartWith(const CBaseStringW* other, int ignoreCase) const {
    if (other == nullptr) return 0;
    return StartWith(other->GetString(), other->GetLength(), ignoreCase);
}

// The pointer belongs to this string. Setting, appending, replacing or freeing may change or
// release the block behind it, so fetch it again afterwards.
const char* CBaseStringA::GetString() const { return mpString != nullptr ? mpString : kEmpty; }
int CBaseStringA::GetLength() const { return mLength; }
void CBaseStringA::Free() { FreeInternal(); }
void CBaseStringA::FreeInternal() { BODY.Free(); }

// newCapacity is filled on both paths from mCapability. On success the result is the block Resize
// hands back for release, not the one now in use, so null alone does not prove failure if there
// was nothing to hand back.
char* CBaseStringA::ReAlloc(int need, int& newCapacity) {
    char* old = nullptr;
    if (!BODY.Resize(need, &old)) {
        newCapacity = mCapability;
        return nullptr;
    }
    newCapacity = mCapability;
    return old;  // the block the caller frees
}

int CBaseStringA::IncreaseCapability(int capacity, int need) {
    return string_core::IncreaseCapability(capacity, need);
}
int CBaseStringA::DecreaseCapability(int capacity, int need) {
    return string_core::DecreaseCapability(capacity, need);
}
