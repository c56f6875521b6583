#pragma once
// Cutting a text into pieces at separator characters or separator strings.
//
// Each function copies the text into one new array, cuts the copy in place with terminators and
// appends a pointer to every piece to the caller's list (which is not emptied first). The pieces
// live inside that one copy and are not allocations of their own: the caller frees the returned
// copy once, with Internal_DelArrayA / Internal_DelArrayW, and never the items of the list.
#include <cwchar>

#include "common/platform/zolt_common_export.h"

class CPtrCtrl;

// Splits at any of the separatorCount characters. With skipEmpty 0 empty pieces are kept, except
// an empty last one. With maxParts > 0, once the list holds maxParts - 1 entries (entries it
// held before the call included) the rest of the text, separators and all, is the last piece.
// A negative length runs up to the terminator. Null text or out gives null.
ZOLT_COMMON_API char* DevideStringByCharListA(const char* text, int length, const char* separators,
                                              int separatorCount, int skipEmpty, CPtrCtrl* out, int maxParts);
ZOLT_COMMON_API wchar_t* DevideStringByCharListW(const wchar_t* text, int length, const wchar_t* separators,
                                                 int separatorCount, int skipEmpty, CPtrCtrl* out, int maxParts);

// Splits at the earliest occurrence of any separator string (the longer one when two begin at
// the same place), keeping empty pieces but not an empty last one. Null and empty separators
// are ignored.
ZOLT_COMMON_API char* DevideStringByStringListA(const char* text, int length, const char* const* separators,
                                                int separatorCount, CPtrCtrl* out);
ZOLT_COMMON_API wchar_t* DevideStringByStringListW(const wchar_t* text, int length,
                                                   const wchar_t* const* separators, int separatorCount,
                                                   CPtrCtrl* out);

// Frees a copy returned by the functions above; null is ignored.
ZOLT_COMMON_API void Internal_DelArrayA(char* copy);
ZOLT_COMMON_API void Internal_DelArrayW(wchar_t* copy);
