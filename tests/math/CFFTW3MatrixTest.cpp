/*
 * Tests the FFTW wrapper CFFTW3Matrix, which keeps one row, one column and one 2D plan per object.
 * An Init call ties a plan to the cells of its input and output, and the matching Execute call
 * then transforms whatever those cells hold at that moment. The tests compare results with numpy,
 * check that planning disturbs no cell, that empty selections make no plan and that planned
 * buffers stay alive, and run planning and execution in parallel threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"
#include "dataprocess/math/CFFTW3Matrix.h"

namespace {
// FFTW takes the direction as the sign of the exponent: -1 is the forward transform and 1 the
// backward one.
constexpr int kForward = -1;
constexpr int kBackward = 1;
// FFTW_MEASURE times trial transforms and overwrites the arrays it plans on, whereas FFTW_ESTIMATE
// leaves them alone. Both are tested because the wrapper promises unchanged cells either way.
constexpr unsigned kMeasure = 0;
constexpr unsigned kEstimate = 1U << 6;  // FFTW_ESTIMATE

bool SameCells(const std::vector<tagComplex>& a, const std::vector<tagComplex>& b) {
    // The sizes must agree first, since memcmp reads the same number of bytes from both vectors.
    if (a.size() != b.size()) return false;
    // Comparing bytes is stricter than comparing numbers: 0 and -0 count as different.
    return memcmp(a.data(), b.data(), sizeof(tagComplex) * a.size()) == 0;
}

class CFFTW3MatrixTest : public ::testing::Test {
protected:
    // Each test gets a new fixture and so starts from the same seed, whatever ran before it.
    std::mt19937 rng{1234};
};
}  // namespace

TEST_F(CFFTW3MatrixTest, PlansAgreeWithNumpy) {
    CFFTW3Matrix fft;
    NumpyBatch numpy;

    CComplexMat in = RandomMatrix(rng, 4, 8);
    CComplexMat rowOut(4, 8), colOut(4, 8), out2D(4, 8), back(4, 8);
    fft.InitRowPlan(in, rowOut, kForward, kMeasure);
    fft.InitColPlan(in, colOut, kForward, kMeasure);
    fft.Init2DPlan(in, out2D, kForward, kMeasure);
    fft.ExecuteRowPlan();
    fft.ExecuteColPlan();
    fft.Execute2DPlan();
    const int rows = numpy.Add("fft_rows", {in}), cols = numpy.Add("fft_cols", {in}), two = numpy.Add("fft2", {in});

    CFFTW3Matrix inverse;
    // A second object is used because another Init2DPlan on fft would replace its forward plan.
    inverse.Init2DPlan(in, back, kBackward, kMeasure);
    inverse.Execute2DPlan();
    // FFTW does not scale the backward transform, so the result is 4 * 8 = 32 times the inverse
    // that numpy computes.
    const int ifft = numpy.Add("ifft2_times_n", {in});

    // Input columns 0, 2, 4, 6 into the first four of sixteen output columns.
    CComplexMat wide(4, 16, 1, 9.0, 9.0);
    tagMATRIX_OPERATOR_RANGE inCols{0, 7, 2};
    CFFTW3Matrix stepped;
    // The length is the smaller of the two column selections: four input columns against sixteen
    // output columns give transforms of length 4.
    stepped.InitRowPlan(in, wide, kForward, kMeasure, nullptr, &inCols, nullptr, nullptr);
    stepped.ExecuteRowPlan();
    tagMATRIX_OPERATOR_RANGE pick{0, 7, 2};
    const int steppedRef = numpy.Add("fft_rows", {in.Copy(nullptr, 0, nullptr, &pick)});

    // Four input rows, two output rows: two transforms.
    CComplexMat twoRows(2, 8);
    CFFTW3Matrix shortOut;
    // The row counts are matched in the same way, so input rows 2 and 3 are not transformed.
    shortOut.InitRowPlan(in, twoRows, kForward, kMeasure);
    shortOut.ExecuteRowPlan();
    tagMATRIX_OPERATOR_RANGE firstTwo{0, 1, 1};
    const int twoRef = numpy.Add("fft_rows", {in.Copy(nullptr, 0, &firstTwo, nullptr)});

    ASSERT_TRUE(numpy.Run());
    EXPECT_TRUE(NearMatrix(rowOut, numpy.Result(rows), 1e-12));
    EXPECT_TRUE(NearMatrix(colOut, numpy.Result(cols), 1e-12));
    EXPECT_TRUE(NearMatrix(out2D, numpy.Result(two), 1e-12));
    EXPECT_TRUE(NearMatrix(back, numpy.Result(ifft), 1e-12));
    EXPECT_TRUE(NearMatrix(twoRows, numpy.Result(twoRef), 1e-12));

    tagMATRIX_OPERATOR_RANGE first4{0, 3, 1}, rest{4, 15, 1};
    EXPECT_TRUE(NearMatrix(wide.Copy(nullptr, 0, nullptr, &first4), numpy.Result(steppedRef), 1e-12));
    // The twelve output columns behind the transform must still hold the initial 9s.
    CComplexMat untouched = wide.Copy(nullptr, 0, nullptr, &rest);
    for (int i = 0; i < untouched.Size(); ++i) EXPECT_TRUE(SameCell(untouched.buffer.GetArray()[i], tagComplex{9, 9}));
}

TEST_F(CFFTW3MatrixTest, ImpulseGivesAFlatSpectrum) {
    CComplexMat in(1, 64, 1, 0.0, 0.0), out(1, 64);
    CFFTW3Matrix fft;
    fft.InitRowPlan(in, out, kForward, kMeasure);
    // The input is set after planning: a plan refers to the cells and does not keep their values.
    // A single 1 at position 0 contributes 1 to each frequency.
    in.SetOneValue(0, 0, 1.0, 0.0);
    fft.ExecuteRowPlan();
    for (int c = 0; c < 64; ++c) EXPECT_TRUE(SameCell(out.GetOneValue(0, c), tagComplex{1, 0})) << c;
}

TEST_F(CFFTW3MatrixTest, PlanningKeepsEveryCell) {
    for (unsigned flags : {kMeasure, kEstimate}) {
        CComplexMat in = IndexedMatrix(16, 32), out = IndexedMatrix(16, 32);
        // The factor makes the output differ from the input, so cells copied from one to the other
        // during planning would be noticed.
        out *= tagComplex{0.5, 0.25};
        CComplexMat inPlace = IndexedMatrix(8, 64);
        const auto inBefore = Snapshot(in), outBefore = Snapshot(out), inPlaceBefore = Snapshot(inPlace);
        CFFTW3Matrix fft;
        fft.InitRowPlan(in, out, kForward, flags);
        fft.InitColPlan(in, out, kForward, flags);
        fft.Init2DPlan(in, out, kForward, flags);
        CFFTW3Matrix own;
        // Planning in place is a separate case, because input and output are then the same cells.
        own.Init2DPlan(inPlace, inPlace, kForward, flags);
        EXPECT_TRUE(SameCells(Snapshot(in), inBefore));
        EXPECT_TRUE(SameCells(Snapshot(out), outBefore));
        EXPECT_TRUE(SameCells(Snapshot(inPlace), inPlaceBefore));
    }
}

TEST_F(CFFTW3MatrixTest, EmptySelectionsMakeNoPlan) {
    CComplexMat noRows(0, 8), out = IndexedMatrix(4, 8);
    const auto before = Snapshot(out);
    CFFTW3Matrix fft;
    fft.InitRowPlan(noRows, out, kForward, kMeasure);
    fft.InitColPlan(noRows, out, kForward, kMeasure);
    tagMATRIX_OPERATOR_RANGE backwards{5, 2, 1};
    CComplexMat in = IndexedMatrix(4, 8);
    // A 2D plan is not cut to the smaller output as a row plan is, so two rows for a 4 x 8 input
    // give no plan.
    fft.Init2DPlan(in, CComplexMat(2, 8), kForward, kMeasure);  // too small for in's shape
    // Executing a kind that has no plan must do nothing, and the output is compared with its
    // snapshot at the end.
    fft.ExecuteRowPlan();
    fft.ExecuteColPlan();
    fft.Execute2DPlan();
    fft.InitRowPlan(in, out, kForward, kMeasure, nullptr, &backwards, nullptr, nullptr);
    fft.ExecuteRowPlan();
    EXPECT_TRUE(SameCells(Snapshot(out), before));
}

TEST_F(CFFTW3MatrixTest, ReplanningReplacesOnlyThatPlan) {
    CComplexMat in(2, 8, 1, 0.0, 0.0), rowOut(2, 8, 1, 0.0, 0.0), colOut(2, 8, 1, 0.0, 0.0);
    CFFTW3Matrix fft;
    fft.InitRowPlan(in, rowOut, kForward, kMeasure);
    fft.InitColPlan(in, colOut, kForward, kMeasure);
    CComplexMat other(2, 8, 1, 0.0, 0.0);
    fft.InitRowPlan(in, other, kForward, kMeasure);  // the first row plan is gone
    // SetValue writes into the existing cells, so the plans made earlier see the ones.
    in.SetValue(1.0, 0.0);
    fft.ExecuteRowPlan();
    fft.ExecuteColPlan();
    // Eight ones in a row sum to 8 and two in a column to 2. The first row output stays 0 because
    // its plan was replaced, while the column plan survived the second InitRowPlan.
    EXPECT_TRUE(SameCell(rowOut.GetOneValue(0, 0), tagComplex{0, 0}));
    EXPECT_TRUE(SameCell(other.GetOneValue(0, 0), tagComplex{8, 0}));
    EXPECT_TRUE(SameCell(colOut.GetOneValue(0, 0), tagComplex{2, 0}));
}

// There is no expectation on values: the test passes when executing touches no released memory.
// Each plan has to hold the buffers itself, since no matrix holds them any more.
TEST_F(CFFTW3MatrixTest, PlanKeepsItsCellsAliveAfterTheMatricesMoveOn) {
    CComplexMat in(4, 16, 1, 1.0, 0.0), out(4, 16);
    CFFTW3Matrix fft;
    fft.InitRowPlan(in, out, kForward, kMeasure);
    fft.InitColPlan(in, out, kForward, kMeasure);
    fft.Init2DPlan(in, out, kForward, kMeasure);
    in.Init(2, 2);  // both matrices get new buffers; the plans still address the old cells
    out.Free();
    fft.ExecuteRowPlan();  // ASan: no use after free
    fft.ExecuteColPlan();
    fft.Execute2DPlan();
}

// FFTW allows plans to be executed in parallel, but its planner shares global state, so planning
// needs a lock inside the wrapper. Four threads execute while eight others create and destroy
// plans.
TEST_F(CFFTW3MatrixTest, PlanningAndExecutingFromManyThreads) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> executors;
    // The vector has its full size before the threads start, so each executor writes its own slot
    // without a lock.
    std::vector<tagComplex> results(4);
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop changes its variable while the thread is
        // running.
        executors.emplace_back([&, t] {
            CComplexMat in(8, 64, 1, 0.0, 0.0), out(8, 64);
            CFFTW3Matrix fft;
            fft.InitRowPlan(in, out, kForward, kMeasure);
            in.SetOneValue(0, 0, 1.0, 0.0);
            while (!stop) fft.ExecuteRowPlan();
            results[t] = out.GetOneValue(0, 63);
        });
    }
    std::vector<std::thread> planners;
    for (int t = 0; t < 8; ++t) {
        planners.emplace_back([t] {
            for (int i = 0; i < 20; ++i) {
                // The sizes cycle through 8, 12, 16, 20 and 24, so different plans are created at
                // the same time. For t = 3 and i = 4 the remainder is 2 and n is 16.
                const int n = 8 + (t + i) % 5 * 4;
                CComplexMat in(n, n, 1, 1.0, 0.0), out(n, n);
                CFFTW3Matrix fft;
                fft.InitRowPlan(in, out, kForward, kEstimate);
                fft.InitColPlan(in, out, kForward, i % 2 == 0 ? kEstimate : kMeasure);
                fft.Init2DPlan(in, out, kForward, kEstimate);
                fft.ExecuteRowPlan();
                fft.Execute2DPlan();
                // The three plans write to the same output, so the column transform has to run
                // last: it leaves the sum of n ones in cell (0, 0), where the 2D one would leave n
                // * n.
                fft.ExecuteColPlan();
                EXPECT_TRUE(SameCell(out.GetOneValue(0, 0), tagComplex{static_cast<double>(n), 0}));
            }
        });
    }
    // The planners finish first so that executors are kept running throughout the planning. The
    // results are read after the last join, when no thread writes them any more.
    for (auto& t : planners) t.join();
    stop = true;
    for (auto& t : executors) t.join();
    for (const tagComplex& c : results) EXPECT_TRUE(SameCell(c, tagComplex{1, 0}));
}
