/*
 * Pins the fixed lookup tables of the chip timing code: chirp time limits chosen by an upper
 * bound, and FFT calculation and DMA times chosen by exact size.
 */
#include <gtest/gtest.h>

#include <limits>

#include "dataprocess/parameter/RadarChipTiming.h"

TEST(RadarChipTiming, ChirpTimeLimitsTakeTheFirstRowNotExceeded) {
    struct Case {
        double x;
        double first;
        double second;
    };
    // Bounds are inclusive: 2.5e8 still takes the first row and 2.5e8 + 1 the next. NaN compares
    // false with every bound, so it ends in the last row, as infinity does.
    const Case cases[] = {
        {-1.0, 64, 100},
        {2.5e8, 64, 100},
        {2.5e8 + 1, 256, 200},
        {1e9, 256, 200},
        {1.5e9, 80, 125},
        {2e9, 80, 125},
        {4e9, 100, 125},
        {5e9, 100, 125},
        {std::numeric_limits<double>::infinity(), 100, 125},
        {std::numeric_limits<double>::quiet_NaN(), 100, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.x);
        double first = -1, second = -1;
        GetChirpTimeLimitInfo_Quillet(c.x, first, second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(RadarChipTiming, FFTTimesBySize) {
    struct Case {
        int size;
        double calc;
        double dma;
    };
    const Case cases[] = {
        {64, 15.36, 30.72},    {128, 35.84, 61.44},   {256, 81.92, 122.88},
        {512, 184.32, 245.76}, {1024, 409.6, 491.52}, {100, 0.0, 0.0},
        {0, 0.0, 0.0},         {2048, 0.0, 0.0},      {-64, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        // The times depend on size alone, even for chip type 99; a size outside the table gives 0.
        for (int chipType : {0, 4, 6, 99}) {
            EXPECT_EQ(GetDSPFFTCalcTime(chipType, c.size), c.calc);
            EXPECT_EQ(GetDSPFFTDMATime(chipType, c.size), c.dma);
        }
    }
}
