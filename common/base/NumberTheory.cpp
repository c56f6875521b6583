#include "common/base/NumberTheory.h"

#include <bitset>
#include <climits>

namespace {
// The smallest power of base >= value; false when it does not fit an int (base >= 2).
bool UpperPower(int value, int base, int* power) {
    int p = 1;
    while (p < value) {
        if (p > INT_MAX / base) return false;
        p *= base;
    }
    *power = p;
    return true;
}

// The largest power of base < value, for value > 1 and base >= 2.
int LowerPower(int value, int base) {
    int p = 1;
    while (p <= (value - 1) / base) p *= base;
    return p;
}
}  // namespace

int calc_gcd(int a, int b) {
    if (a <= 0 || b <= 0) return 1;
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int calc_gcd_array(const int* values, int count) {
    if (values == nullptr || count <= 0) return 1;
    int result = values[0];
    for (int i = 1; i < count; ++i) result = calc_gcd(result, values[i]);
    return result;
}

int calc_lcm(int a, int b) {
    const int64_t r = int64_t{b} * (a / calc_gcd(a, b));
    return r > INT_MAX || r < INT_MIN ? 0 : static_cast<int>(r);
}

int calc_lcm_array(const int* values, int count) {
    if (values == nullptr || count <= 0) return 1;
    int result = 1;
    for (int i = 0; i < count; ++i) result = calc_lcm(result, values[i]);
    return result;
}

int64_t Factorial(int n) {
    if (n > 20) return 0;
    int64_t f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

int64_t calc_combine(int n, int k) {
    if (n <= 20) {
        const int64_t below = Factorial(k) * Factorial(n - k);
        // Factorials of n - k above 20 only occur for k < 0, where the quotient is 0.
        return below == 0 ? 0 : Factorial(n) / below;
    }
    if (k < 0 || k > n) return 0;
    if (k > n - k) k = n - k;
    // Each step C(n - k + i, i) is exact and grows with i, so stopping at the 64-bit limit is safe.
    __int128 r = 1;
    for (int i = 1; i <= k; ++i) {
        r = r * (n - k + i) / i;
        if (r > INT64_MAX) return 0;
    }
    return static_cast<int64_t>(r);
}

int GetOneBitCount(int value) { return static_cast<int>(std::bitset<32>(static_cast<uint32_t>(value)).count()); }

int IncreaseToPowerOf(int value, int base) {
    if (base < 2) return value;
    int p;
    return UpperPower(value, base, &p) ? p : value;
}

int DecreaseToPowerOf(int value, int base) {
    if (value <= 1) return 1;
    if (base < 2) return value;
    return LowerPower(value, base);
}

int GetNearestPowerOf(int value, int base) {
    if (base < 2) return value;
    if (value <= 1) return 1;
    const int lower = LowerPower(value, base);
    int upper;
    if (!UpperPower(value, base, &upper)) return lower;
    if (upper == value) return value;
    return int64_t{upper} - value < int64_t{value} - lower ? upper : lower;
}
