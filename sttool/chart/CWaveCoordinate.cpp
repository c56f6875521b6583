/*
 * Works out what each label of an axis reads and which stretch of the axis it takes up.
 * GetLabelText looks for a custom text first, else takes the evenly stepped value, rounds it,
 * wraps it into range and prints it. Nothing is cached, so a change to the public fields shows at
 * the next call.
 */
#include "sttool/chart/CWaveCoordinate.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr double kWrapSlack = 1e-16;
}

// With fewer than two labels there is no step: the one label shows the minimum.
double CWaveCoordinate::Step() const {
    return mLabelCount > 1 ? (mMaxValue - mMinValue) / (mLabelCount - 1) : 0.0;
}

int CWaveCoordinate::GetDecimalPlaces() const {
    if (mDecimalPlaces >= 0) return mDecimalPlaces;
    const double step = std::fabs(Step());
    // A step of 0.25 gives 1 place, since 0.25 * 10 reaches 1; a zero step never does and gives
    // 10.
    for (int p = 0; p < 10; ++p)
        if (step * std::pow(10.0, p) >= 1.0) return p;
    return 10;
}

double CWaveCoordinate::GetLabelValue(int i) const {
    const int k = mLabelCount;
    return mVertical != 0 ? mMinValue + (k - 1 - i) * Step() : mMinValue + i * Step();
}

std::string CWaveCoordinate::GetLabelText(int i) const {
    for (const auto& custom : mCustomLabels)
        if (custom.first == i) return custom.second;
    const int p = GetDecimalPlaces();
    const double scale = std::pow(10.0, p);
    double v = std::round(GetLabelValue(i) * scale) / scale;
    // Rounding comes first so that the value as shown is what gets wrapped. With 0..1023 and
    // period 1024, 1100 reads 76 and -100 reads 924; a period of 0 or less turns wrapping off.
    if (mWrapPeriod > 0 && (v < mWrapLow - kWrapSlack || v > mWrapHigh + kWrapSlack)) {
        v -= std::trunc(v / mWrapPeriod) * mWrapPeriod;
        if (v < mWrapLow - kWrapSlack)
            v += mWrapPeriod;
        else if (v > mWrapHigh + kWrapSlack)
            v -= mWrapPeriod;
    }
    char text[512];
    std::snprintf(text, sizeof(text), "%.*f", p, v);
    return text;
}

void CWaveCoordinate::GetLabelSpan(int i, int length, int* start, int* end, eLABEL_ALIGN* align) const {
    const int k = mLabelCount;
    // Labels stand d apart: length 400 with five labels gives d = 100, so label 2 is centred in
    // 150..250, while label 0 takes 0..100 and label 4 takes 300..400 to stay inside the axis.
    const double d = k >= 2 ? static_cast<double>(length) / (k - 1) : 0.0;
    double from = (i - 0.5) * d, to = (i + 0.5) * d;
    eLABEL_ALIGN how = LABEL_ALIGN_CENTRE;
    if (i == 0) {
        from = 0;
        to = d;
        how = LABEL_ALIGN_START;
    } else if (i == k - 1) {
        from = (k - 2) * d;
        to = (k - 1) * d;
        how = LABEL_ALIGN_END;
    }
    if (start != nullptr) *start = static_cast<int>(std::lround(from));
    if (end != nullptr) *end = static_cast<int>(std::lround(to));
    if (align != nullptr) *align = how;
}

void CWaveCoordinate::SetCustomLabel(int index, const std::string& text) {
    for (auto& custom : mCustomLabels)
        if (custom.first == index) {
            custom.second = text;
            return;
        }
    mCustomLabels.emplace_back(index, text);
}
