#pragma once
// Comma-separated integers and a rectangle read from text.
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// Stores at most count integers of a comma-separated list; returns how many were stored.
ZOLT_COMMON_API int ParseIntValues(const char* text, int* values, int count);
// "x,y,width,height" (at most 31 characters are read): out = {x, y, x + width, y + height} and 1;
// fewer than four numbers give an all-zero rectangle and 0.
ZOLT_COMMON_API int ParseRectFromString(const char* text, RECT* out);
