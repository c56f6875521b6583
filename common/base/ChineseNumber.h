#pragma once
// Numbers written in Chinese numerals, grouped by 亿, 万 and units ("一亿零一百万", "十五").
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// out (may be null) receives the text and a terminator when it has room for both, else an empty
// text. The wide form writes Unicode characters, the narrow form the same text in GBK (two bytes
// a character). Negative values give an empty text. Returns the length of the whole text
// (characters, narrow: bytes).
ZOLT_COMMON_API int ConvertNumberToChineseNumberA(int value, char* out, int outLength);
ZOLT_COMMON_API int ConvertNumberToChineseNumberW(int value, wchar_t* out, int outLength);
