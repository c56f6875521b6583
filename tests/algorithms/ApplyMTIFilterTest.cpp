#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <string>
#include <vector>

#include "MptTestMaps.h"
#include "dataprocess/algorithms/ApplyMTIFilter.h"

namespace {
struct MtiBench {
    static constexpr int kRows = 6, kCols = 5;
    std::vector<CComplexMat> a, m;
    CComplexMat s0{8, kCols, 1}, s1{8, kCols, 1}, s2{8, kCols, 1};
    std::mt19937_64 random{3};

    MtiBench() {
        for (int j = 0; j < 8; ++j) {
            a.emplace_back(kRows, kCols, 1);
            m.emplace_back(kRows, kCols, 1);
        }
    }
    void NewFrame() {
        std::normal_distribution<double> n(0.0, 10.0);
        for (CComplexMat& x : a)
            for (int k = 0; k < x.Size(); ++k) x.buffer.GetArray()[k] = tagComplex{n(random), n(random)};
    }
    void Run(int type, double alpha = 0.95, double beta = 0.9) {
        ApplyMTIFilter(a.data(), kRows, type, alpha, beta, s0, s1, s2, m.data());
    }
};

std::complex<double> At(const CComplexMat& m, int r, int c) {
    const tagComplex z = m.GetOneValue(r, c);
    return {z.re, z.im};
}
} // namespace

TEST(ApplyMTIFilter, MeanSubtractionUsesThePreviousFrame) {
    MtiBench bench;
    bench.NewFrame();
    const std::vector<CComplexMat> first = {bench.a[0].Copy(), bench.a[7].Copy()};
    bench.Run(0);
    for (int r = 0; r < MtiBench::kRows; ++r)
        for (int c = 0; c < MtiBench::kCols; ++c) {
            EXPECT_EQ(At(first[0], r, c), At(bench.m[0], r, c));
            EXPECT_EQ(At(first[1], r, c), At(bench.m[7], r, c));
        }
    bench.NewFrame();
    bench.Run(0);
    for (int c = 0; c < MtiBench::kCols; ++c) {
        std::complex<double> mean = 0;
        for (int r = 0; r < MtiBench::kRows; ++r) mean += At(first[1], r, c);
        mean /= MtiBench::kRows;
        for (int r = 0; r < MtiBench::kRows; ++r)
            EXPECT_NEAR(0.0, std::abs(At(bench.a[7], r, c) - mean - At(bench.m[7], r, c)), 1e-12);
    }
}

TEST(ApplyMTIFilter, ExponentialFilterRemovesStillBackground) {
    MtiBench bench;
    // Each stage removes the whole signal when it adapts at once.
    bench.NewFrame();
    bench.Run(1, 0.0, 0.0);
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < bench.m[j].Size(); ++k) EXPECT_EQ(0.0, std::abs(At(bench.m[j], 0, k)));
    // A constant scene fades; a step passes at first in full.
    MtiBench still;
    for (CComplexMat& x : still.a) x.Init(MtiBench::kRows, MtiBench::kCols, 1, 3.0, -2.0);
    for (int frame = 0; frame < 200; ++frame) still.Run(1);
    EXPECT_NEAR(0.0, std::abs(At(still.m[4], MtiBench::kRows - 1, 2)), 1e-6);
    for (CComplexMat& x : still.a) x.Init(MtiBench::kRows, MtiBench::kCols, 1, 13.0, -2.0);
    still.Run(1);
    // s1 moves by 0.05 x 10 and s2 by 0.1 x what s1 leaves: 9.5 - 0.95 passes.
    EXPECT_NEAR(8.55, std::real(At(still.m[4], 0, 2)), 1e-6);
    EXPECT_NEAR(0.0, std::imag(At(still.m[4], 0, 2)), 1e-6);
}

TEST(ApplyMTIFilter, InPlaceEqualsSeparateAndChannelsKeepTheirOwnState) {
    for (int type : {0, 1}) {
        MtiBench separate, inPlace;
        for (int frame = 0; frame < 3; ++frame) {
            separate.NewFrame();
            for (int j = 0; j < 8; ++j) inPlace.a[j] = separate.a[j].Copy();
            separate.Run(type);
            ApplyMTIFilter(inPlace.a.data(), MtiBench::kRows, type, 0.95, 0.9, inPlace.s0, inPlace.s1, inPlace.s2, inPlace.a.data());
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < separate.m[j].Size(); ++k) {
                    const tagComplex x = separate.m[j].buffer.GetArray()[k], y = inPlace.a[j].buffer.GetArray()[k];
                    ASSERT_EQ(x.re, y.re);
                    ASSERT_EQ(x.im, y.im);
                }
        }
        // Channel 5 alone gets a new scene: only state row 5 moves.
        const CComplexMat before0 = separate.s0.Copy(), before1 = separate.s1.Copy();
        for (int j = 0; j < 8; ++j) separate.a[j] = j == 5 ? FilledMap(6, 5, 100.0) : separate.a[j];
        separate.Run(type);
        const CComplexMat& state = type == 0 ? separate.s0 : separate.s1;
        const CComplexMat& before = type == 0 ? before0 : before1;
        EXPECT_NE(before.GetOneValue(5, 0).re, state.GetOneValue(5, 0).re);
    }
}

TEST(ApplyMTIFilter, SmallStatesAndMatricesAreNotOverrun) {
    MtiBench bench;
    bench.NewFrame();
    CComplexMat small(3, 2, 1), empty;
    bench.m[2] = CComplexMat(2, 3, 1, 7.0, 7.0);
    ApplyMTIFilter(bench.a.data(), MtiBench::kRows, 1, 0.9, 0.9, small, small, small, bench.m.data());
    ApplyMTIFilter(bench.a.data(), MtiBench::kRows, 0, 0.9, 0.9, small, empty, empty, bench.m.data());
    EXPECT_EQ(7.0, bench.m[2].GetOneValue(0, 2).re);  // beyond the states' two columns
    EXPECT_EQ(0.0, bench.m[5].GetOneValue(0, 0).re);  // no state row for channel 5
    ApplyMTIFilter(nullptr, MtiBench::kRows, 0, 0.9, 0.9, small, small, small, bench.m.data());
}

// Transmitters taking turns fill only the first rows of a channel's matrix. A still echo there
// must leave nothing: the mean is of the filled rows, the exponential filter runs over them only,
// and the empty rows stay 0 (an echo's image there would be a step across the Doppler rows).
TEST(ApplyMTIFilter, OnlyTheRowsThatCarryChirps) {
    constexpr int kFilled = 3;
    for (int type : {0, 1}) {
        SCOPED_TRACE("type " + std::to_string(type));
        MtiBench still;
        for (CComplexMat& x : still.a) {
            x.Init(MtiBench::kRows, MtiBench::kCols, 1);
            for (int r = 0; r < kFilled; ++r)
                for (int c = 0; c < MtiBench::kCols; ++c) x.SetOneValue(r, c, 300.0 + c, -200.0);
        }
        const int frames = type == 0 ? 2 : 200;
        for (int frame = 0; frame < frames; ++frame)
            ApplyMTIFilter(still.a.data(), kFilled, type, 0.95, 0.9, still.s0, still.s1, still.s2, still.m.data());
        for (int j = 0; j < 8; ++j)
            for (int r = 0; r < MtiBench::kRows; ++r)
                for (int c = 0; c < MtiBench::kCols; ++c) {
                    const double left = std::abs(At(still.m[j], r, c));
                    // The exponential filter's residue after 600 steps of 0.95 is far below 1e-6.
                    if (r < kFilled) {
                        EXPECT_NEAR(0.0, left, 1e-6) << j << " " << r << " " << c;
                    } else {
                        EXPECT_EQ(0.0, left) << j << " " << r << " " << c;
                    }
                }
        if (type == 0) {
            EXPECT_EQ(300.0, still.s0.GetOneValue(4, 0).re);
        }
    }
}
