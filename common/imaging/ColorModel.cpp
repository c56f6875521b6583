/*
 * Converts 8-bit RGB to and from HSV and HLS in double arithmetic. The forward functions scale
 * channels to [0, 1], take the largest, the smallest and their difference, and share one hue
 * calculation. The inverse ones rebuild three fractions and pass them through ClampChannel. Output
 * pointers may be null, and those results are skipped.
 */
#include "common/imaging/ColorModel.h"

#include <algorithm>
#include <cmath>

#include "common/imaging/color_model_internal.h"

unsigned char ClampChannel(double x) {
    // Compared in double first: NaN and huge values must never reach the integer conversion.
    if (!(x > 0.0)) return 0;
    if (x > 255.0) return 255;
    // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 becomes 127.
    return static_cast<unsigned char>(x);
}

namespace {

// Hue of both models, with ties decided red first, then green.
double HueOf(double r, double g, double b, double max, double delta) {
    double h;
    if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = (b - r) / delta + 2.0;
    else
        h = (r - g) / delta + 4.0;
    h *= 60.0;
    return h < 0.0 ? h + 360.0 : h;
}

}  // namespace

void RGBToHSV(unsigned char r, unsigned char g, unsigned char b, double* hue, double* saturation,
              double* value) {
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double max = std::max({rf, gf, bf}), min = std::min({rf, gf, bf});
    const double delta = max - min;
    double h = 0.0, s = 0.0;
    // Greys and black have no hue, so both hue and saturation are reported as 0, which also avoids
    // dividing by zero.
    if (max != 0.0 && delta != 0.0) {
        s = delta / max;
        h = HueOf(rf, gf, bf, max, delta);
    }
    if (hue != nullptr) *hue = h;
    if (saturation != nullptr) *saturation = s;
    if (value != nullptr) *value = max;
}

void HSVToRGB(double hue, double saturation, double value, unsigned char* r, unsigned char* g,
              unsigned char* b) {
    double rf, gf, bf;
    if (saturation == 0.0) {
        rf = gf = bf = value;
    } else {
        // i is the 60-degree sector and f the position inside it. Hue 90 with saturation and value
        // 1 gives i = 1, f = 0.5, q = 0.5 and p = 0, so RGB 127, 255, 0. The hue is not wrapped
        // here and is expected in [0, 360).
        const double h = hue / 60.0;
        const double i = std::floor(h);  // stays double: a NaN or huge hue takes the last formula
        const double f = h - i;
        const double p = value * (1.0 - saturation);
        const double q = value * (1.0 - f * saturation);
        const double t = value * (1.0 - (1.0 - f) * saturation);
        if (i == 0.0) {
            rf = value, gf = t, bf = p;
        } else if (i == 1.0) {
            rf = q, gf = value, bf = p;
        } else if (i == 2.0) {
            rf = p, gf = value, bf = t;
        } else if (i == 3.0) {
            rf = p, gf = q, bf = value;
        } else if (i == 4.0) {
            rf = t, gf = p, bf = value;
        } else {
            rf = value, gf = p, bf = q;
        }
    }
    if (r != nullptr) *r = ClampChannel(rf * 255.0);
    if (g != nullptr) *g = ClampChannel(gf * 255.0);
    if (b != nullptr) *b = ClampChannel(bf * 255.0);
}

void RGBToHLS(double* hue, double* lightness, double* saturation, unsigned char r, unsigned char g,
              unsigned char b) {
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double max = std::max({rf, gf, bf}), min = std::min({rf, gf, bf});
    const double delta = max - min;
    const double l = (max + min) / 2.0;
    double h = 0.0, s = 0.0;
    if (delta != 0.0) {
        // Neither divisor can be 0 here: max > min makes max + min positive and keeps it below 2.
        s = l <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
        h = HueOf(rf, gf, bf, max, delta);
    }
    if (hue != nullptr) *hue = h;
    if (lightness != nullptr) *lightness = l;
    if (saturation != nullptr) *saturation = s;
}

// One channel as a function of hue: it climbs from m1 to m2 over 0 to 60, holds m2 until 180,
// falls back by 240 and stays at m1. A single wrap suffices for a hue in [0, 360] shifted by 120
// either way.
double HueToRGBValue(double m1, double m2, double hue) {
    if (hue > 360.0)
        hue -= 360.0;
    else if (hue < 0.0)
        hue += 360.0;
    if (hue < 60.0) return m1 + (m2 - m1) * hue / 60.0;
    if (hue < 180.0) return m2;
    if (hue < 240.0) return m1 + (m2 - m1) * (240.0 - hue) / 60.0;
    return m1;
}

void HLSToRGB(unsigned char* r, unsigned char* g, unsigned char* b, double hue, double lightness,
              double saturation) {
    const double m2 =
        lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    double rf, gf, bf;
    if (saturation == 0.0) {
        rf = gf = bf = lightness;
    } else {
        // m1 and m2 are the smallest and largest channel, with the lightness as their mean. Hue
        // 90, lightness 0.5, saturation 1 gives m2 = 1 and m1 = 0; red is read at 210 as 0.5,
        // green at 90 as 1, and blue at -30, wrapped to 330, as 0.
        const double m1 = 2.0 * lightness - m2;
        rf = HueToRGBValue(m1, m2, hue + 120.0);
        gf = HueToRGBValue(m1, m2, hue);
        bf = HueToRGBValue(m1, m2, hue - 120.0);
    }
    if (r != nullptr) *r = ClampChannel(rf * 255.0);
    if (g != nullptr) *g = ClampChannel(gf * 255.0);
    if (b != nullptr) *b = ClampChannel(bf * 255.0);
}
