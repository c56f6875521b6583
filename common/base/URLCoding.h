#pragma once
// URL form encoding of bytes: "+" for a blank, "%XX" for everything but . / 0-9 A-Z a-z.
#include "common/platform/zolt_common_export.h"

class CBaseStringA;

// Appends the encoded length bytes (-1: up to the terminator) to out.
ZOLT_COMMON_API void EncodeURL(const char* text, int length, CBaseStringA* out);
// Appends the decoded text to out: "+" is a blank, "%" and the next two characters one byte (the
// C runtime's base-16 reading of the pair, so "%2Fc" is "/c"); a "%" with fewer than two
// characters after it ends the text.
ZOLT_COMMON_API void DecodeURL(const char* text, int length, CBaseStringA* out);
