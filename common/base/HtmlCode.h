#pragma once
// Numeric HTML character references ("&#66;", "&#x43;") decoded into wide text.
#include "common/platform/zolt_common_export.h"

class CBaseStringW;

// Appends the narrow (UTF-8) text with its numeric references decoded to out; a "&#" without a
// following ";" ends the text. Values beyond U+10FFFF, surrogates and 0 give U+FFFD. Named
// references such as "&amp;" stay as they are.
ZOLT_COMMON_API void HtmlCodeToString(const char* text, int length, CBaseStringW* out);
