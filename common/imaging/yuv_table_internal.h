/*
 * Converts a pixel with nine table lookups, additions and a clamp instead of multiplications. The
 * inline functions take the tables by reference, so a loop can fetch them once and skip the fill
 * check per pixel.
 */
#pragma once
// The lookup tables behind RGBToYUV and YUVToRGB, for the buffer converters.
#include <cstdint>

// The From tables leave out the offsets 16 and 128, which the sum adds; the For tables have them
// subtracted already.
struct tagYUVTABLES {
    int yFromR[256], yFromG[256], yFromB[256];
    int uFromR[256], uFromG[256], uFromB[256];
    int vFromR[256], vFromG[256], vFromB[256];
    int yForR[256], yForG[256], yForB[256];
    int uForR[256], uForG[256], uForB[256];
    int vForR[256], vForG[256], vForB[256];
};

// Filled on first use.
const tagYUVTABLES& YUVTables();

inline unsigned char ClampByte(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

inline void TableRGBToYUV(const tagYUVTABLES& t, int r, int g, int b, unsigned char* y, unsigned char* u,
                          unsigned char* v) {
    *y = ClampByte(t.yFromR[r] + t.yFromG[g] + t.yFromB[b] + 16);
    *u = ClampByte(t.uFromR[r] + t.uFromG[g] + t.uFromB[b] + 128);
    *v = ClampByte(t.vFromR[r] + t.vFromG[g] + t.vFromB[b] + 128);
}

// Inputs index the tables unchecked and must be 0 to 255. Y 255 with both chroma at 128 sums to
// 278, clamped to 255.
inline void TableYUVToRGB(const tagYUVTABLES& t, int y, int u, int v, unsigned char* r, unsigned char* g,
                          unsigned char* b) {
    *r = ClampByte(t.yForR[y] + t.uForR[u] + t.vForR[v]);
    *g = ClampByte(t.yForG[y] + t.uForG[u] + t.vForG[v]);
    *b = ClampByte(t.yForB[y] + t.uForB[u] + t.vForB[v]);
}
