// Axis labels of the waveform chart: values, precision, wrapping, custom texts and where each
// label sits along its axis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sttool/chart/CWaveCoordinate.h"

namespace {

// Checks the texts and positions of axis labels by setting the fields of a CWaveCoordinate
// directly and asking it for each result. Label values are spread evenly from minimum to maximum,
// then wrapped if a period is set, and printed with fixed or automatic precision. This helper
// gathers the texts in index order, so a whole axis is compared at once.
std::vector<std::string> Labels(const CWaveCoordinate& axis) {
    std::vector<std::string> out;
    for (int i = 0; i < axis.mLabelCount; ++i) out.push_back(axis.GetLabelText(i));
    return out;
}

TEST(CWaveCoordinateTest, LabelTexts) {
    struct Case {
        const char* name;
        int vertical, count, decimals;
        // A period of -1 turns wrapping off, and decimals of -1 picks the precision from the step.
        // In the wrapped row the step is 63 / 4 = 15.75, so the second label is 69.75 - 64 = 5.75,
        // shown as 6. In the fine row the step is 0.025, which gives two decimals.
        double minValue, maxValue, wrapLow, wrapHigh, period;
        std::vector<std::string> expected;
    } cases[] = {
        // Step 62.5 needs no decimals; halves round away from zero.
        {"range 0..250", 0, 5, -1, 0, 250, 0, 0, -1, {"0", "63", "125", "188", "250"}},
        {"vertical runs top down", 1, 5, -1, 0, 250, 0, 0, -1, {"250", "188", "125", "63", "0"}},
        {"negative halves", 0, 3, -1, -5, 0, 0, 0, -1, {"-5", "-3", "0"}},
        {"fine step", 0, 3, -1, 0, 0.05, 0, 0, -1, {"0.00", "0.03", "0.05"}},
        {"fixed decimals", 0, 3, 1, 0, 1, 0, 0, -1, {"0.0", "0.5", "1.0"}},
        // Time axis of 64 samples panned by 10: labels wrap into 0..63.
        {"wrapped", 0, 5, -1, 54, 117, 0, 63, 64, {"54", "6", "22", "37", "53"}},
        {"wrapped below", 0, 3, -1, -20, 20, 0, 63, 64, {"44", "0", "20"}},
        // One label: no step to divide by, the label shows the minimum.
        {"single label", 0, 1, 0, 7, 99, 0, 0, -1, {"7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveCoordinate axis;
        axis.mVertical = c.vertical;
        axis.mLabelCount = c.count;
        axis.mDecimalPlaces = c.decimals;
        axis.mMinValue = c.minValue;
        axis.mMaxValue = c.maxValue;
        axis.mWrapLow = c.wrapLow;
        axis.mWrapHigh = c.wrapHigh;
        axis.mWrapPeriod = c.period;
        EXPECT_EQ(Labels(axis), c.expected);
    }
}

TEST(CWaveCoordinateTest, AutomaticPrecisionStopsAtTen) {
    CWaveCoordinate axis;
    axis.mMinValue = 5;
    axis.mMaxValue = 5;
    // Equal limits give a step of zero, which no number of decimals could show, so the search ends
    // at 10.
    EXPECT_EQ(axis.GetDecimalPlaces(), 10);
    axis.mMinValue = 0;
    axis.mMaxValue = 4e-3;
    // Five labels over 0.004 give a step of 0.001, whose first non-zero digit is the third
    // decimal.
    EXPECT_EQ(axis.GetDecimalPlaces(), 3);
}

TEST(CWaveCoordinateTest, CustomTextReplacesOneLabel) {
    CWaveCoordinate axis;
    axis.mMinValue = 0;
    axis.mMaxValue = 4;
    axis.SetCustomLabel(2, "mid");
    // A second text for the same index replaces the first; the other labels keep their numbers.
    axis.SetCustomLabel(2, "centre");
    EXPECT_EQ(Labels(axis), (std::vector<std::string>{"0", "1", "centre", "3", "4"}));
}

TEST(CWaveCoordinateTest, LabelSpansAlongTheAxis) {
    CWaveCoordinate axis;  // 5 labels
    // Five labels on 400 pixels stand 100 apart, and each span is 100 wide. Inner ones are centred
    // on their position, so label 1 at 100 covers 50 to 150. The outer two are moved inward and
    // aligned to their edge, which keeps them on the axis.
    struct Case {
        int index, start, end;
        CWaveCoordinate::eLABEL_ALIGN align;
    } cases[] = {
        {0, 0, 100, CWaveCoordinate::LABEL_ALIGN_START},   {1, 50, 150, CWaveCoordinate::LABEL_ALIGN_CENTRE},
        {2, 150, 250, CWaveCoordinate::LABEL_ALIGN_CENTRE}, {3, 250, 350, CWaveCoordinate::LABEL_ALIGN_CENTRE},
        {4, 300, 400, CWaveCoordinate::LABEL_ALIGN_END},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows whether the call really wrote the results.
        int start = -1, end = -1;
        CWaveCoordinate::eLABEL_ALIGN align = CWaveCoordinate::LABEL_ALIGN_CENTRE;
        axis.GetLabelSpan(c.index, 400, &start, &end, &align);
        EXPECT_EQ(start, c.start) << c.index;
        EXPECT_EQ(end, c.end) << c.index;
        EXPECT_EQ(align, c.align) << c.index;
    }
    axis.mLabelCount = 1;
    int start = -1, end = -1;
    // A single label has no spacing to derive, so its span is empty at 0. The alignment pointer
    // may be null.
    axis.GetLabelSpan(0, 400, &start, &end, nullptr);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

}  // namespace
