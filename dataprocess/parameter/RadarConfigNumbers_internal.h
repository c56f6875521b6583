#pragma once
// Number and locale handling of the radar configuration text: values are read and written the
// same way whatever the process locale says.
#include <string_view>

#include "common/platform/c_locale_posix.h"

// Optional sign and decimal digits up to the first other character; no digits give 0; values
// beyond the int range saturate.
int RadarConfig_ReadDecimal(std::string_view text);

// Optional sign, digits, fraction and exponent, read up to the first character that does not
// fit. Only decimal notation: "inf", "nan" and hex floats read 0.0, as does anything that does
// not give a finite double.
double RadarConfig_ReadFloat(std::string_view text);

// Non-finite values become 0.0 (for numbers that came through another parser).
double RadarConfig_FiniteOrZero(double value);

// Makes the "C" locale the calling thread's locale for its lifetime, so printf-style formats
// write "." as decimal point; the thread's previous locale comes back on every exit.
using CRadarConfigCLocale = PlatformCLocaleScope;
