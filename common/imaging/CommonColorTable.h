#pragma once
// Fifty predefined GDI colours 0x00BBGGRR, one row per family: whites and pale tints, yellows
// and oranges, greens, reds and pinks, blues.
#include "common/platform/zolt_common_export.h"

extern ZOLT_COMMON_API const unsigned int gCommonColorTable[5][10];
