#pragma once
// One axis of the waveform chart: its range, label count, wrapping and label texts. The chart
// draws the labels; this class says what they read and where along the axis each one sits.
#include <string>
#include <utility>
#include <vector>

#include "common/platform/win_types.h"

class CWaveCoordinate {
public:
    CWaveCoordinate() = default;
    virtual ~CWaveCoordinate() = default;

    // How a label sits in its span along the axis.
    enum eLABEL_ALIGN { LABEL_ALIGN_START = 0, LABEL_ALIGN_CENTRE = 1, LABEL_ALIGN_END = 2 };

    // Decimal places of the labels: the setting when 0 or more, else the fewest (0..10) that
    // show one step.
    int GetDecimalPlaces() const;
    // The value of label i (left to right, or top to bottom for a vertical axis).
    double GetLabelValue(int i) const;
    // Label i's text: the custom text for i when there is one, else the rounded, wrapped value.
    std::string GetLabelText(int i) const;
    // Label i's span along the axis, from the axis start, in pixels (length: the axis length).
    void GetLabelSpan(int i, int length, int* start, int* end, eLABEL_ALIGN* align) const;
    void SetCustomLabel(int index, const std::string& text);

    int mVertical = 0;
    int mNearSide = 1;
    int mLabelCount = 5;
    double mMinValue = -32768.0;
    double mMaxValue = 32768.0;
    double mWrapLow = 0.0;
    double mWrapHigh = 0.0;
    double mWrapPeriod = -1.0;
    RECT mRect{0, 0, 0, 0};
    int mLabelOffset = 0;
    int mDecimalPlaces = -1;
    std::vector<std::pair<int, std::string>> mCustomLabels;

private:
    double Step() const;
};
