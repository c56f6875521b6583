#pragma once
// Bounds every radar parameter computation keeps: the per-chip arrays of the record hold 4
// chips, and a double from a configuration may be anything.

// min(max(chipCount, 0), 4): use it for every loop over chips and every per-chip index.
int RadarParameter_GetBoundedChipCount(int chipCount);

// Truncates toward zero like a cast, but defined for every double: NaN gives 0, values beyond
// the int range give INT_MIN or INT_MAX. Round first (std::round, std::ceil) where a rule rounds.
int RadarParameter_DoubleToInt(double value);

// A divisor read from the record: below 1 it divides as 1 (0 or negative rates are no rate).
int RadarParameter_PositiveDivisor(int divisor);
