#include <algorithm>
#include <climits>
#include <cmath>

#include "dataprocess/parameter/RadarNumberBounds_internal.h"

int RadarParameter_GetBoundedChipCount(int chipCount) { return std::clamp(chipCount, 0, 4); }

int RadarParameter_DoubleToInt(double value) {
    if (std::isnan(value)) return 0;
    // Both bounds are exact doubles; anything past them saturates before the cast.
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

int RadarParameter_PositiveDivisor(int divisor) { return divisor < 1 ? 1 : divisor; }
