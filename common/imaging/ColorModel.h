#pragma once
// Colour models of 8-bit RGB: HSV and HLS (hue in degrees, the other components in [0, 1]).
#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_API void RGBToHSV(unsigned char r, unsigned char g, unsigned char b, double* hue,
                              double* saturation, double* value);
ZOLT_COMMON_API void HSVToRGB(double hue, double saturation, double value, unsigned char* r, unsigned char* g,
                              unsigned char* b);
// The outputs come first in the HLS pair.
ZOLT_COMMON_API void RGBToHLS(double* hue, double* lightness, double* saturation, unsigned char r,
                              unsigned char g, unsigned char b);
ZOLT_COMMON_API void HLSToRGB(unsigned char* r, unsigned char* g, unsigned char* b, double hue,
                              double lightness, double saturation);
