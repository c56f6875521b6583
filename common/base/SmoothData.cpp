#include "common/base/SmoothData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct Limits {
    double maxStep, centre, band;
    // Accepting a sample while no gap is open allows the limits themselves.
    bool Loose(double step, double sample) const {
        return std::fabs(step) <= maxStep && std::fabs(sample - centre) <= band;
    }
    // Closing a gap, or finding the reliable stretch, needs them strictly.
    bool Strict(double step, double sample) const {
        return std::fabs(step) < maxStep && std::fabs(sample - centre) < band;
    }
};

// The first transition of the longest run (at least 2) of strictly good transitions, or -1.
int ReliableStart(const double* in, const std::vector<double>& d, const Limits& lim) {
    int bestStart = -1, bestLength = 1, runStart = 0, runLength = 0;
    for (int i = 0; i < static_cast<int>(d.size()); ++i) {
        if (lim.Strict(d[i], in[i + 1])) {
            if (runLength == 0) runStart = i;
            ++runLength;
            if (runLength > bestLength) {
                bestLength = runLength;
                bestStart = runStart;
            }
        } else {
            runLength = 0;
        }
    }
    return bestStart;
}
}  // namespace

int SmoothData(const double* in, double* out, int n, double maxStep) {
    if (in == nullptr || out == nullptr || n < 3) return 0;
    std::vector<double> d(static_cast<size_t>(n - 1));
    for (int i = 0; i < n - 1; ++i) d[i] = in[i + 1] - in[i];

    std::vector<double> sorted(in, in + n);
    std::sort(sorted.begin(), sorted.end());
    double trimmed = 0.0, sum = 0.0;
    for (int i = 1; i < n - 1; ++i) trimmed += sorted[i];
    for (int i = 0; i < n; ++i) sum += in[i];
    const double mean = sum / n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) squares += (in[i] - mean) * (in[i] - mean);
    const Limits lim{maxStep, trimmed / (n - 2), 2.0 * std::sqrt(squares / (n - 1))};

    const int c = ReliableStart(in, d, lim);
    if (c < 0) return 0;
    int replaced = 0;
    out[c] = in[c];

    // Forward from the reliable stretch: a is the last accepted sample while a gap is open.
    int a = -1;
    for (int k = c; k <= n - 2; ++k) {
        if (a < 0) {
            if (lim.Loose(d[k], in[k + 1]))
                out[k + 1] = in[k + 1];
            else
                a = k;
        } else if (lim.Strict(d[k], in[k + 1])) {
            const int span = k + 1 - a;
            for (int j = 1; j < span; ++j) out[a + j] = in[a] + j * (in[k + 1] - in[a]) / span;
            replaced += span - 1;
            out[k + 1] = in[k + 1];
            a = -1;
        }
    }
    if (a >= 0) {
        const double step = a > 0 ? d[a - 1] : 0.0;
        for (int j = 1; j <= n - 1 - a; ++j) out[a + j] = in[a] + j * step;
        replaced += n - 1 - a;
    }

    // Backward: g is the first rejected sample (the accepted g + 1 lies to its right).
    int g = -1;
    for (int j = c - 1; j >= 0; --j) {
        if (g < 0) {
            if (lim.Loose(d[j], in[j + 1]))
                out[j + 1] = in[j + 1];
            else
                g = j + 1;
        } else if (lim.Strict(d[j], in[j + 1])) {
            const int span = g - j;
            for (int m = 1; m < span; ++m) out[g + 1 - m] = in[g + 1] + m * (in[j + 1] - in[g + 1]) / span;
            replaced += span - 1;
            out[j] = in[j];
            out[j + 1] = in[j + 1];
            g = -1;
        }
    }
    if (g >= 0) {
        for (int l = g; l >= 0; --l) out[l] = in[g + 1] - (g + 1 - l) * d[g];
        replaced += g + 1;
    } else {
        out[0] = in[0];
    }
    return replaced <= n / 3 ? 1 : 0;
}
