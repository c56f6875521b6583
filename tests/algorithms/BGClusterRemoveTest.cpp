/*
 * Checks a recursive background filter that runs down the rows of a complex matrix, against
 * hand-worked values, against its own in-place result and against a numpy script. The two limits
 * are the last row and column included, not counts. BGClusterRemove updates the state matrices it
 * is given, so calls sharing a ClutterState continue one recursion and their order matters.
 * Outputs are often prefilled with a marker value, which shows whether a cell was written.
 */
#include "dataprocess/algorithms/BGClusterRemove.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PeerRun.h"

namespace {
// One row with a column per matrix column: the filter keeps one state per column and carries it
// from row to row and from call to call.
struct ClutterState {
    explicit ClutterState(int cols) : s1(1, cols, 1), s2(1, cols, 1) {}
    CComplexMat s1, s2;
};

CComplexMat Constant(int rows, int cols, double re, double im = 0.0) { return CComplexMat(rows, cols, 1, re, im); }

CComplexMat RandomMatrix(std::mt19937& rng, int rows, int cols) {
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    CComplexMat m(rows, cols);
    // Braces fix the order of the two draws, real part first, so a seed gives the same matrix on
    // each run.
    for (int i = 0; i < m.Size(); ++i) m.buffer.GetArray()[i] = {value(rng), value(rng)};
    return m;
}

// Exact comparison without tolerance. It compares the total size, not the shape, and a size
// mismatch ends only this helper, not the calling test.
void ExpectCellsEqual(const CComplexMat& a, const CComplexMat& b) {
    ASSERT_EQ(a.Size(), b.Size());
    for (int i = 0; i < a.Size(); ++i) {
        EXPECT_EQ(a.buffer.GetArray()[i].re, b.buffer.GetArray()[i].re) << "cell " << i;
        EXPECT_EQ(a.buffer.GetArray()[i].im, b.buffer.GetArray()[i].im) << "cell " << i;
    }
}

TEST(BGClusterRemove, ConstantInputDecaysAsWritten) {
    CComplexMat in = Constant(3, 4, 1.0, -1.0), out(3, 4, 1);
    ClutterState st(4);
    BGClusterRemove(in, 2, 3, st.s1, st.s2, 0.95, 0.9, out);
    // Row 0: the first average takes 0.05 of the 1 and leaves 0.95, the second takes 0.1 of that,
    // so 0.95 - 0.095 = 0.855. Row 1: the averages reach 0.0975 and 0.17575, and 1 - 0.0975 -
    // 0.17575 = 0.72675.
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(0.855, out.GetOneValue(0, j).re, 1e-15);
        EXPECT_NEAR(-0.855, out.GetOneValue(0, j).im, 1e-15);
        EXPECT_NEAR(0.72675, out.GetOneValue(1, j).re, 1e-15);
    }
    // The state carries over: many more calls drive the output of a constant towards zero.
    for (int k = 0; k < 200; ++k) BGClusterRemove(in, 2, 3, st.s1, st.s2, 0.95, 0.9, out);
    // By now 603 rows have passed, and 0.95 to that power is about 4e-14, far below the tolerance.
    EXPECT_NEAR(0.0, out.GetOneValue(2, 3).re, 1e-3);
}

TEST(BGClusterRemove, ZeroCoefficientsRemoveEverything) {
    std::mt19937 rng(7);
    CComplexMat in = RandomMatrix(rng, 5, 6), out(5, 6, 1);
    ClutterState st(6);
    // With a zero coefficient the average equals the current input, so the difference is exactly 0
    // and needs no tolerance.
    BGClusterRemove(in, 4, 5, st.s1, st.s2, 0.0, 0.0, out);
    for (int i = 0; i < out.Size(); ++i) {
        EXPECT_EQ(0.0, out.buffer.GetArray()[i].re);
        EXPECT_EQ(0.0, out.buffer.GetArray()[i].im);
    }
}

TEST(BGClusterRemove, NegativeLimitChangesNothing) {
    for (const auto& limits : {std::make_pair(-1, 3), std::make_pair(2, -1), std::make_pair(-5, -5)}) {
        CComplexMat in = Constant(3, 4, 2.0), out = Constant(3, 4, 9.0);
        ClutterState st(4);
        // A nonzero start tells a state left alone from one that was cleared.
        st.s1.SetValue(0.5, 0.25);
        BGClusterRemove(in, limits.first, limits.second, st.s1, st.s2, 0.95, 0.9, out);
        ExpectCellsEqual(Constant(3, 4, 9.0), out);
        ExpectCellsEqual(Constant(1, 4, 0.5, 0.25), st.s1);
        ExpectCellsEqual(Constant(1, 4, 0.0), st.s2);
    }
}

TEST(BGClusterRemove, InPlaceEqualsSeparateOutput) {
    std::mt19937 rng(11);
    ClutterState a(8), b(8);
    for (int call = 0; call < 3; ++call) {
        CComplexMat in = RandomMatrix(rng, 6, 8);
        CComplexMat separate(6, 8, 1);
        CComplexMat inPlace = in.Copy();
        BGClusterRemove(in, 5, 7, a.s1, a.s2, 0.9, 0.8, separate);
        // Input and output are the same matrix, so each cell must be read before it is
        // overwritten. Three calls also show that the states stay equal.
        BGClusterRemove(inPlace, 5, 7, b.s1, b.s2, 0.9, 0.8, inPlace);
        ExpectCellsEqual(separate, inPlace);
        ExpectCellsEqual(a.s1, b.s1);
        ExpectCellsEqual(a.s2, b.s2);
    }
}

// Limits beyond what the matrices and states hold are cut to them, never written past.
TEST(BGClusterRemove, LimitsBeyondTheMatricesAreCut) {
    struct Shape {
        int inRows, inCols, outRows, outCols, stateCols;
    };
    // In turn the smallest extent is the state's columns, the output's rows, the output's columns,
    // and the input's rows and columns.
    const Shape shapes[] = {{4, 6, 4, 6, 3}, {4, 6, 2, 6, 6}, {4, 6, 4, 5, 6}, {2, 3, 4, 6, 6}};
    for (const Shape& s : shapes) {
        CComplexMat in = Constant(s.inRows, s.inCols, 1.0), out = Constant(s.outRows, s.outCols, 7.0);
        ClutterState st(s.stateCols);
        BGClusterRemove(in, 100, 100, st.s1, st.s2, 0.95, 0.9, out);
        const int rows = std::min(s.inRows, s.outRows);
        const int cols = std::min({s.inCols, s.outCols, s.stateCols});
        for (int i = 0; i < s.outRows; ++i)
            for (int j = 0; j < s.outCols; ++j) {
                const bool outside = i >= rows || j >= cols;
                if (outside) {
                    EXPECT_EQ(7.0, out.GetOneValue(i, j).re) << i << "," << j;
                } else if (i < 2) {
                    // Only the first two rows have worked values; later rows inside the limits are
                    // not compared.
                    EXPECT_NEAR(i == 0 ? 0.855 : 0.72675, out.GetOneValue(i, j).re, 1e-12) << i << "," << j;
                }
            }
    }
}

TEST(BGClusterRemove, SeveralCallsEqualNumpy) {
    const int rows = 7, cols = 9, lastRow = 5, lastCol = 6, calls = 4;
    const double alpha = 0.93, beta = 0.81;
    std::mt19937 rng(2024);
    std::ostringstream input;
    // Seventeen significant digits carry a double through text unchanged, so both sides filter the
    // same numbers.
    input.precision(17);
    input << alpha << ' ' << beta << ' ' << rows << ' ' << cols << ' ' << lastRow << ' ' << lastCol << ' ' << calls
          << '\n';
    ClutterState st(cols);
    std::vector<CComplexMat> outputs;
    for (int k = 0; k < calls; ++k) {
        CComplexMat in = RandomMatrix(rng, rows, cols);
        for (int i = 0; i < in.Size(); ++i) input << in.buffer.GetArray()[i].re << ' ' << in.buffer.GetArray()[i].im << '\n';
        // Row 6 and columns 7 and 8 lie beyond the limits, so the output keeps the input's values
        // there, and the script must return them too.
        CComplexMat out = in.Copy();
        BGClusterRemove(in, lastRow, lastCol, st.s1, st.s2, alpha, beta, out);
        outputs.push_back(out);
    }
    outputs.push_back(st.s1);
    outputs.push_back(st.s2);
    const std::vector<double> peer = zolt_test::PeerNumbers(zolt_test::RunPeerScript("bg_cluster_peer.py", input.str()));
    // Two numbers per cell: 2 x (4 x 7 x 9 + 2 x 9) = 540. A different count stops the test before
    // the loop indexes past the end.
    ASSERT_EQ(peer.size(), static_cast<size_t>(2 * (calls * rows * cols + 2 * cols))) << "python3 with numpy";
    size_t at = 0;
    for (const CComplexMat& m : outputs)
        for (int i = 0; i < m.Size(); ++i, at += 2) {
            EXPECT_DOUBLE_EQ(peer[at], m.buffer.GetArray()[i].re) << "value " << at / 2;
            EXPECT_DOUBLE_EQ(peer[at + 1], m.buffer.GetArray()[i].im) << "value " << at / 2;
        }
}
}  // namespace
