#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MptTestMaps.h"
#include "dataprocess/algorithms/BuildRangeAngleMap.h"

namespace {
constexpr double kPi = 3.141592653589793;

// Eight range-Doppler maps of 32 Doppler rows and 70 range columns, zero.
struct Channels {
    std::vector<CComplexMat> x;
    Channels() {
        for (int j = 0; j < 8; ++j) x.emplace_back(32, 70, 1);
    }
    // Cell (g, b) of every channel with a phase step of `step` x 2 pi / 64: the angle of bin
    // 32 + step after the half swap (step 0: boresight; 32: bin 0; -1: bin 63).
    void Put(int g, int b, int step, double magnitude) {
        for (int j = 0; j < 8; ++j) {
            const double phase = 2 * kPi * step * j / 64;
            x[j].SetOneValue(g, b, magnitude * std::cos(phase), magnitude * std::sin(phase));
        }
    }
};

struct Projection {
    CCalc8ChannelPhase calc;
    CComplexMat p{64, 113, 1, 5.0, 5.0};  // zeroed by the projection
    Projection() { calc.Init(); }
    void Run(Channels& ch, const CellList& peaks, int rate = 1, const std::vector<uint8_t>* mask = nullptr) {
        CPtrListCtrl list;
        for (const auto& pk : peaks) list.AddData(PackMptCell(pk.first, pk.second));
        BuildRangeAngleMap(calc, &list, rate, 0.25, ch.x.data(), -56, 57, 64, mask ? mask->data() : nullptr, p);
    }
    // The non-zero cells as (row, column, value, velocity).
    std::vector<std::vector<double>> Drawn() const {
        std::vector<std::vector<double>> cells;
        for (int r = 0; r < p.nRows; ++r)
            for (int c = 0; c < p.nCols; ++c) {
                const tagComplex z = p.GetOneValue(r, c);
                if (z.re != 0.0 || z.im != 0.0) cells.push_back({double(r), double(c), z.re, z.im});
            }
        return cells;
    }
};

using Drawing = std::vector<std::vector<double>>;

// Cells equal, values within rounding of the channels' phases.
::testing::AssertionResult SameDrawing(const Drawing& expected, const Drawing& actual) {
    bool same = expected.size() == actual.size();
    for (size_t i = 0; same && i < expected.size(); ++i)
        for (size_t k = 0; k < 4; ++k) same = same && std::fabs(expected[i][k] - actual[i][k]) < 1e-12;
    if (same) return ::testing::AssertionSuccess();
    auto text = [](const Drawing& d) {
        std::string t;
        for (const auto& c : d) t += "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]) + ")";
        return t;
    };
    return ::testing::AssertionFailure() << "expected " << text(expected) << " drawn " << text(actual);
}
} // namespace

TEST(BuildRangeAngleMap, HalfWidthOfTheMap) {
    EXPECT_EQ(56, RangeAngleMapHalfWidth(64));
    EXPECT_EQ(28, RangeAngleMapHalfWidth(32));
    EXPECT_EQ(111, RangeAngleMapHalfWidth(128));
}

TEST(BuildRangeAngleMap, AngleEstimatesOfThePeakBins) {
    CCalc8ChannelPhase calc;
    calc.Init();
    Channels ch;
    const struct {
        int step;
        double angle;
    } bins[] = {{-1, 0.0284129}, {32, 1.1410967}, {31, -1.0772996}};  // bins 31, 0 and 63
    for (const auto& b : bins) {
        ch.Put(0, 0, b.step, 1.0);
        tagComplex s[8];
        for (int j = 0; j < 8; ++j) s[j] = ch.x[j].GetOneValue(0, 0);
        EXPECT_NEAR(b.angle, calc.CalcAngle(s), 1e-7) << b.step;
    }
}

TEST(BuildRangeAngleMap, ProjectsInsideTheBoundsOnly) {
    // Bin 0: sin a = 1 / 1.1, cos a = 0.41660; bin 63: sin a = -31 / 35.2, cos a = 0.47366.
    const struct {
        const char* name;
        int g, k, step;
        Drawing drawn;
    } cases[] = {
        {"boresight", 20, 30, 0, {{30, 56, 16, 1}}},  // velocity (20 - 16) x 0.25
        {"forward cell W - 1", 16, 63, 0, {{63, 56, 16, 0}}},
        {"forward cell W", 16, 64, 0, {}},
        {"lateral H - 1", 0, 61, 32, {{25, 111, 16, -4}}},
        {"lateral H", 0, 62, 32, {}},
        {"lateral -(H - 1)", 0, 63, 31, {{29, 1, 16, -4}}},
        {"lateral -H", 0, 64, 31, {}},
    };
    for (const auto& c : cases) {
        Channels ch;
        ch.Put(c.g, c.k, c.step, 2.0);
        Projection proj;
        proj.Run(ch, {{c.g, c.k}});
        EXPECT_TRUE(SameDrawing(c.drawn, proj.Drawn())) << c.name;
    }
}

TEST(BuildRangeAngleMap, LargestValueKeptMaskAndRate) {
    Channels ch;
    ch.Put(10, 20, 0, 1.0);
    ch.Put(12, 20, 0, 2.0);
    Projection proj;
    // Either order keeps the larger sum of magnitudes with its velocity.
    proj.Run(ch, {{10, 20}, {12, 20}});
    EXPECT_TRUE(SameDrawing(Drawing{{20, 56, 16, -1}}, proj.Drawn()));
    proj.Run(ch, {{12, 20}, {10, 20}});
    EXPECT_TRUE(SameDrawing(Drawing{{20, 56, 16, -1}}, proj.Drawn()));
    // Column 41 at rate 2 reads range bin 20 and lands 41 cells ahead; rates below 1 count as 1.
    proj.Run(ch, {{10, 41}}, 2);
    EXPECT_TRUE(SameDrawing(Drawing{{41, 56, 8, -1.5}}, proj.Drawn()));
    proj.Run(ch, {{10, 20}}, -3);
    EXPECT_TRUE(SameDrawing(Drawing{{20, 56, 8, -1.5}}, proj.Drawn()));
    // A mask cell of 0 blocks its cell, 1 lets it through.
    std::vector<uint8_t> mask(64 * 113, 1);
    mask[20 * 113 + 56] = 0;
    proj.Run(ch, {{10, 20}}, 1, &mask);
    EXPECT_TRUE(SameDrawing(Drawing{}, proj.Drawn()));
    mask[20 * 113 + 56] = 1;
    proj.Run(ch, {{10, 20}}, 1, &mask);
    EXPECT_TRUE(SameDrawing(Drawing{{20, 56, 8, -1.5}}, proj.Drawn()));
}

TEST(BuildRangeAngleMap, PeaksOutsideTheChannelsAreSkipped) {
    Channels ch;
    ch.Put(10, 20, 0, 1.0);
    Projection proj;
    proj.Run(ch, {{32, 20}, {10, 70}, {-1, 20}, {10, -5}, {2147483647, 2147483647}, {10, 20}});
    EXPECT_TRUE(SameDrawing(Drawing{{20, 56, 8, -1.5}}, proj.Drawn()));
    // A short channel list position: channel 5 holds fewer columns.
    ch.x[5] = CComplexMat(32, 10, 1);
    proj.Run(ch, {{10, 20}});
    EXPECT_TRUE(SameDrawing(Drawing{}, proj.Drawn()));
    // A map smaller than its bounds takes what fits.
    Channels full;
    full.Put(10, 20, 0, 1.0);
    proj.p = CComplexMat(10, 10, 1);
    proj.Run(full, {{10, 20}});
    EXPECT_TRUE(SameDrawing(Drawing{}, proj.Drawn()));
}
