/*
 * Builds the coefficient tables once per process and converts single pixels through them. Every
 * reader obtains the tables from YUVTables, which runs the fill first, so no lookup sees them half
 * written. After the fill they are only read, so threads share them without a lock.
 */
#include "common/imaging/YUVTable.h"

#include <cmath>
#include <mutex>

#include "common/imaging/yuv_table_internal.h"

namespace {

tagYUVTABLES sTables;
std::once_flag sFilled;

// Halves away from zero, as std::round does.
int Nearest(double v) { return static_cast<int>(std::round(v)); }

void Fill() {
    for (int i = 0; i < 256; ++i) {
        // Rounding each product can move a sum by one: white (255, 255, 255) gives 66 + 129 + 25 +
        // 16 = 236, where the unrounded total is 235.045.
        sTables.yFromR[i] = Nearest(0.257 * i);
        sTables.yFromG[i] = Nearest(0.504 * i);
        sTables.yFromB[i] = Nearest(0.098 * i);
        sTables.uFromR[i] = Nearest(-0.148 * i);
        sTables.uFromG[i] = Nearest(-0.291 * i);
        sTables.uFromB[i] = Nearest(0.439 * i);
        sTables.vFromR[i] = Nearest(0.439 * i);
        sTables.vFromG[i] = Nearest(-0.368 * i);
        sTables.vFromB[i] = Nearest(-0.071 * i);
        // Negative below 16: y 0 gives -19, and y 235 gives 255. The range is left to the clamp
        // after the three terms are added.
        const int y = Nearest(1.164 * (i - 16));
        sTables.yForR[i] = sTables.yForG[i] = sTables.yForB[i] = y;
        sTables.uForR[i] = Nearest(0.0 * (i - 128));
        sTables.uForG[i] = Nearest(-0.392 * (i - 128));
        sTables.uForB[i] = Nearest(2.017 * (i - 128));
        sTables.vForR[i] = Nearest(1.596 * (i - 128));
        sTables.vForG[i] = Nearest(-0.813 * (i - 128));
        sTables.vForB[i] = Nearest(0.0 * (i - 128));
    }
}

}  // namespace

// The tables are filled exactly once: converters starting on several threads at once must not
// race on them.
void InitLookupTable() { std::call_once(sFilled, Fill); }

const tagYUVTABLES& YUVTables() {
    InitLookupTable();
    return sTables;
}

void RGBToYUV(unsigned char r, unsigned char g, unsigned char b, unsigned char* y, unsigned char* u,
              unsigned char* v) {
    unsigned char yy, uu, vv;
    // Converts into locals so that each output pointer may be null independently of the others.
    TableRGBToYUV(YUVTables(), r, g, b, &yy, &uu, &vv);
    if (y != nullptr) *y = yy;
    if (u != nullptr) *u = uu;
    if (v != nullptr) *v = vv;
}

void YUVToRGB(unsigned char y, unsigned char u, unsigned char v, unsigned char* r, unsigned char* g,
              unsigned char* b) {
    unsigned char rr, gg, bb;
    TableYUVToRGB(YUVTables(), y, u, v, &rr, &gg, &bb);
    if (r != nullptr) *r = rr;
    if (g != nullptr) *g = gg;
    if (b != nullptr) *b = bb;
}
