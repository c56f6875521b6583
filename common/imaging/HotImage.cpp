/*
 * Fills a 256-entry colour table and maps each value of an array to a table index, a colour or
 * both.
 */
#include "common/imaging/HotImage.h"

#include "common/imaging/ColorModel.h"

void InitHotImageColorTable(unsigned int* table) {
    if (table == nullptr) return;
    // Entry 0 gets a colour of its own; from 1 on the hue falls evenly from about 119.5 to 0 at
    // entry 255.
    for (int i = 0; i < 256; ++i) {
        unsigned char r, g, b;
        if (i == 0)
            HSVToRGB(247.5, 0.564655172413793, 0.9098039215686274, &r, &g, &b);
        else
            HSVToRGB((30600.0 - 120.0 * i) / 255.0, 1.0, 1.0, &r, &g, &b);
        table[i] = 0xFF000000u | static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 | b;
    }
}

void ImageDataToHotImage(const double* values, double min, double max, unsigned int* colours,
                         unsigned char* indices, int count, const unsigned int* table, unsigned int colour0) {
    if (values == nullptr || (colours != nullptr && table == nullptr)) return;
    // 1/256 of the range: from 0 to 256 the step is 1, so 100.7 gives index 100 and the maximum
    // itself is held at 255.
    const double step = (max - min) * 0.00390625;
    for (int k = 0; k < count; ++k) {
        // Clamped in double: an empty range gives +-inf or NaN, which no int can hold.
        const double position = (values[k] - min) / step;
        int index = 0;
        if (position >= 255.0)
            index = 255;
        else if (position > 0.0)
            index = static_cast<int>(position);
        if (colours != nullptr) colours[k] = index > 0 ? table[index] : colour0;
        if (indices != nullptr) indices[k] = static_cast<unsigned char>(index);
    }
}
