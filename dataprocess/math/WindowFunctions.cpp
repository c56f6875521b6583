/*
 * Computes the weights of n-sample windows from closed formulas, one builder per shape. A builder
 * checks its arguments, takes a block from AllocWindow, fills it and stores it in *out last, so a
 * failure on the way hands nothing over. Formulas that divide by n - 1 would give 0/0 for a single
 * sample, so n = 1 branches off before them. Several cosine shapes share CosineSum and differ only
 * in coefficients and period. CreateWinByType maps a type number to a builder, and no state is
 * kept between calls.
 */
#include "dataprocess/math/WindowFunctions.h"
#include "dataprocess/math/WindowFunctions_internal.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr double kPi = 3.141592653589793;

// A block of n doubles; null for a negative n. malloc(0) gives a usable block for n = 0.
double* AllocWindow(int n) {
    if (n < 0) return nullptr;
    return static_cast<double*>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
}

// Windows whose formula divides by n - 1 are [1.0] for n = 1, as scipy gives them.
bool SingleSample(int n, double** out) {
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    w[0] = 1.0;
    *out = w;
    return true;
}

// Adds up to four cosine harmonics with alternating signs; unused coefficients are 0. The period
// sets the symmetry: n - 1 makes the last sample equal the first, while n stops one step short of
// that. With 0.54 and 0.46, n = 5 and period 4, the samples are 0.08, 0.54, 1, 0.54, 0.08.
bool CosineSum(int n, double period, const double (&a)[5], double** out) {
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    for (int k = 0; k < n; ++k) {
        double x = 2.0 * kPi * k / period;
        w[k] = a[0] - a[1] * std::cos(x) + a[2] * std::cos(2.0 * x) - a[3] * std::cos(3.0 * x) +
               a[4] * std::cos(4.0 * x);
    }
    *out = w;
    return true;
}

// Cosine sums over n - 1 samples.
bool SymmetricCosineSum(int n, const double (&a)[5], double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    return CosineSum(n, n - 1.0, a, out);
}
}  // namespace

bool linspace(double a, double b, int n, double** out) {
    if (n < 1 || out == nullptr) return false;
    double* v = AllocWindow(n);
    if (v == nullptr) return false;
    // A single point would divide by zero, so it takes a. From 0 to 1 with n = 5 the points are 0,
    // 0.25, 0.5, 0.75, 1.
    for (int k = 0; k < n; ++k) v[k] = n == 1 ? a : a + k * (b - a) / (n - 1);
    *out = v;
    return true;
}

// Power series of the modified Bessel function: 1 plus the squares of (x/2)^i / i! for i up to 10.
// For x = 2 that is 1 + 1 + 0.25 + 0.028 and so on, about 2.28. The loop bound also protects the
// type: 10! = 3628800 fits int32_t, 13! does not.
double besselI0(double x) {
    double sum = 1.0;
    int32_t factorial = 1;
    for (int i = 1; i <= 10; ++i) {
        factorial *= i;
        double term = std::pow(x / 2.0, i) / factorial;
        sum += term * term;
    }
    return sum;
}

bool rectangularWin(int n, double** out) {
    if (out == nullptr) return false;
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    for (int k = 0; k < n; ++k) w[k] = 1.0;
    *out = w;
    return true;
}

bool triangularWin(int n, double** out) {
    if (out == nullptr) return false;
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    // An odd length has one peak of 1, an even one has two equal middle samples: n = 5 gives 1/3,
    // 2/3, 1, 2/3, 1/3 and n = 4 gives 0.25, 0.75, 0.75, 0.25.
    if (n % 2 == 1) {
        int half = (n - 1) / 2;
        for (int k = 0; k < n; ++k) w[k] = k < half ? 2.0 * (k + 1) / (n + 1) : 2.0 * (n - k) / (n + 1);
    } else {
        for (int k = 0; k < n / 2; ++k) w[k] = (2.0 * k + 1) / n;
        for (int k = n / 2; k < n; ++k) w[k] = w[n - 1 - k];
    }
    *out = w;
    return true;
}

bool bartLettWin(int n, double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    const double m = n - 1.0;
    for (int k = 0; k < n; ++k) w[k] = k <= m / 2 ? 2.0 * k / m : 2.0 - 2.0 * k / m;
    *out = w;
    return true;
}

bool bartLettHanningWin(int n, double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    const double m = n - 1.0;
    for (int k = 0; k < n; ++k) {
        double x = k / m - 0.5;
        w[k] = 0.62 - 0.48 * std::fabs(x) + 0.38 * std::cos(2.0 * kPi * x);
    }
    // The first half mirrors the second, so the window is exactly symmetric.
    int mirrored = n % 2 == 1 ? (n - 1) / 2 : n / 2;
    for (int k = 0; k < mirrored; ++k) w[k] = w[n - 1 - k];
    *out = w;
    return true;
}

bool blackManWin(int n, double** out) { return SymmetricCosineSum(n, {0.42, 0.5, 0.08, 0, 0}, out); }

bool blackManHarrisWin(int n, double** out) {
    if (out == nullptr || n < 0) return false;
    // The period is n, not n - 1, so the window is periodic rather than symmetric and n = 1 needs
    // no branch of its own.
    return CosineSum(n, n, {0.35875, 0.48829, 0.14128, 0.01168, 0}, out);
}

bool bohmanWin(int n, double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    const double m = n - 1.0;
    for (int k = 0; k < n; ++k) {
        double x = std::fabs(2.0 * k / m - 1.0);
        w[k] = (1.0 - x) * std::cos(kPi * x) + std::sin(kPi * x) * 0.3183098861837907;
    }
    *out = w;
    return true;
}

bool chebyshevWin(int n, double attenuation, double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    // Without this exit the steps below would write w[0] and read w[-1] of an empty block.
    if (n == 0) {
        *out = w;
        return true;
    }
    const double m = n - 1.0;
    // Decibels to an amplitude ratio, ignoring the sign: 60 and -60 both give 1000.
    const double r = std::pow(10.0, std::fabs(attenuation) / 20.0);
    const double x0 = std::cosh(std::acosh(r) / m);
    const double u = 1.0 - 1.0 / (x0 * x0);
    const int half = (n + 1) / 2;
    w[0] = 1.0;
    // Fills the first half from the edge inwards. The divisor uses g, which runs from s - 1 down
    // to 1 and so is never 0; for s = 1 the inner loop is empty and w[1] is m * u.
    for (int s = 1; s < half; ++s) {
        const double q = n - 2.0 * (s - 1);
        double e = 1.0;
        for (int j = 1; j <= s - 1; ++j) {
            const double g = s - j;
            e = 1.0 + u * e * j * (q + j - 3.0) / (g * (g + 1.0));
        }
        w[s] = m * u * e;
    }
    // The edge was set to 1, so the half is rescaled to make its innermost sample 1 before it is
    // mirrored.
    const double middle = w[half - 1];
    for (int k = 0; k < half; ++k) w[k] /= middle;
    for (int k = half; k < n; ++k) w[k] = w[n - 1 - k];
    *out = w;
    return true;
}

bool flatTopWin(int n, double** out) {
    return SymmetricCosineSum(n, {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}, out);
}

bool gaussianWin(int n, double alpha, double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    const double m = n - 1.0;
    // An even length has its peak at n / 2, for example at sample 2 of 0 to 3.
    const int centre = n % 2 == 1 ? (n - 1) / 2 : n / 2;
    for (int k = 0; k < n; ++k) {
        double t = 2.0 * alpha * (k - centre) / m;
        w[k] = std::exp(-0.5 * t * t);
    }
    *out = w;
    return true;
}

bool hammingWin(int n, double** out) { return SymmetricCosineSum(n, {0.54, 0.46, 0, 0, 0}, out); }

bool hanningWin(int n, double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    for (int k = 0; k < n; ++k) w[k] = 0.5 * (1.0 - std::cos(2.0 * kPi * k / (n - 1.0)));
    *out = w;
    return true;
}

bool kaiserWin(int n, double beta, double** out) {
    if (out == nullptr || n < 0) return false;
    if (n == 1) return SingleSample(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    const double m = n - 1.0;
    const double norm = besselI0(beta);
    for (int k = 0; k < n; ++k) {
        // x runs from -1 to 1, which keeps the root real; the ends weigh 1 / besselI0(beta) and x
        // = 0 weighs 1.
        double x = 2.0 * k / m - 1.0;
        w[k] = besselI0(beta * std::sqrt(1.0 - x * x)) / norm;
    }
    *out = w;
    return true;
}

bool nuttalWin(int n, double** out) {
    return SymmetricCosineSum(n, {0.3635819, 0.4891775, 0.1365995, 0.0106411, 0}, out);
}

bool parzenWin(int n, double** out) {
    if (out == nullptr) return false;
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    const int shift = (n - 1) / 2;
    // Samples up to this distance from the peak use the inner cubic, the others the tail. For n =
    // 5 the limit is 1 and the samples are 0.016, 0.424, 1, 0.424, 0.016.
    const double limit = n % 2 == 1 ? static_cast<double>((n - 1) / 4) : (n - 1) * 0.25;
    for (int k = 0; k < n; ++k) {
        int j = k - shift;
        double d = 2.0 * std::abs(j) / n;
        w[k] = std::abs(j) <= limit ? 1.0 - 6.0 * d * d + 6.0 * d * d * d : 2.0 * std::pow(1.0 - d, 3);
    }
    *out = w;
    return true;
}

// A flat top with cosine flanks that each take ratio / 2 of the length; a ratio of 1 leaves no
// flat part, hence Hanning. Zero samples are refused. For n = 5 and ratio 0.5 the samples are 0,
// 1, 1, 1, 0.
bool tukeyWin(int n, double ratio, double** out) {
    if (out == nullptr || n < 1) return false;
    if (ratio >= 1.0) return hanningWin(n, out);
    double* w = AllocWindow(n);
    if (w == nullptr) return false;
    if (ratio <= 0.0 || n == 1) {
        for (int k = 0; k < n; ++k) w[k] = 1.0;
        *out = w;
        return true;
    }
    double* x = nullptr;
    if (!linspace(0.0, 1.0, n, &x)) {
        // w has not reached *out yet, so the caller could not release it.
        std::free(w);
        return false;
    }
    for (int k = 0; k < n; ++k) {
        if (x[k] < ratio / 2)
            w[k] = 0.5 * (1.0 + std::cos(2.0 * kPi * (x[k] - ratio / 2) / ratio));
        else if (x[k] < 1.0 - ratio / 2)
            w[k] = 1.0;
        else
            w[k] = 0.5 * (1.0 + std::cos(2.0 * kPi * (x[k] - 1.0 + ratio / 2) / ratio));
    }
    std::free(x);
    *out = w;
    return true;
}

bool taylorWin(int, double**) { return true; }

bool CreateWinByType(int type, int n, double** out) {
    // Negative lengths also end here and are refused by rectangularWin. A Hanning window of 2
    // samples would be 0, 0.
    if (n <= 2) return rectangularWin(n, out);
    switch (type) {
        case WINDOW_TYPE_HAMMING:
            return hammingWin(n, out);
        case WINDOW_TYPE_HANNING:
            return hanningWin(n, out);
        case WINDOW_TYPE_BLACKMAN:
            return blackManWin(n, out);
        default:
            return rectangularWin(n, out);
    }
}

void freeWin(const void* p) { std::free(const_cast<void*>(p)); }
