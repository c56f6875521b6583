/*
 * Drives CPresenceDetector with synthetic spectra and checks its per-bin values and its near and
 * far decision. Most tests build spectra from a cell function, run one detector over them in
 * order, and send the same numbers to a python peer whose results must match exactly. The detector
 * keeps history between runs, so the order of runs matters and a new detector starts each
 * sequence. The decision table instead writes the detector's state directly, so that Decide is
 * tested without Process.
 */
#include "dataprocess/algorithms/CPresenceDetector.h"

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PeerRun.h"

namespace {
constexpr int kBins = CPresenceDetector::kBinCount;

// One detector run as the filter reports it: 8-entry copies and the decision.
struct RunOutcome {
    // The arrays have one entry more than there are bins; the worked-values test expects 0 in that
    // last entry.
    uint32_t current[kBins + 1];
    uint32_t average[kBins + 1];
    tagPRESENCE_RESULT result;
};

// Flattens one run into the order of the peer's output: run number, 8 current values, 8 averages,
// then 5 decision values, 22 numbers in all.
std::vector<double> OutcomeNumbers(int run, const RunOutcome& o) {
    std::vector<double> v{static_cast<double>(run)};
    for (uint32_t c : o.current) v.push_back(c);
    for (uint32_t a : o.average) v.push_back(a);
    v.insert(v.end(), {static_cast<double>(o.result.status), static_cast<double>(o.result.nearBin),
                       static_cast<double>(o.result.nearScore), static_cast<double>(o.result.farBin),
                       static_cast<double>(o.result.farScore)});
    return v;
}

RunOutcome RunOnce(CPresenceDetector& detector, const CComplexMat& spectrum) {
    RunOutcome o{};
    // Process must come first, since Decide works on the state it leaves. The averages are copied
    // out here because Decide clears mAverage.
    detector.Process(spectrum, o.current, o.average);
    detector.Decide(&o.result);
    return o;
}

// Spectra of `rows` chirps x 7 bins made by cell(run, row, bin).
using CellFunc = std::function<tagComplex(int run, int row, int bin)>;

CComplexMat MakeSpectrum(int rows, int run, const CellFunc& cell) {
    CComplexMat m(rows, kBins, 1);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < kBins; ++k) m.SetOneValue(r, k, cell(run, r, k));
    return m;
}

// Runs the detector and the peer over the same spectra; every run must agree exactly.
std::vector<RunOutcome> ExpectPeerAgrees(int runs, int rows, const CellFunc& cell) {
    // One detector serves all runs, so each result depends on the spectra before it, as it does in
    // the peer.
    CPresenceDetector detector;
    std::vector<RunOutcome> outcomes;
    std::ostringstream input;
    // 17 significant digits let a double survive the trip through text unchanged, which the exact
    // comparison below relies on.
    input.precision(17);
    input << "spectra " << runs << ' ' << rows << '\n';
    for (int run = 0; run < runs; ++run) {
        const CComplexMat spectrum = MakeSpectrum(rows, run, cell);
        for (int i = 0; i < spectrum.Size(); ++i)
            input << spectrum.buffer.GetArray()[i].re << ' ' << spectrum.buffer.GetArray()[i].im << '\n';
        outcomes.push_back(RunOnce(detector, spectrum));
    }
    const std::vector<double> peer = zolt_test::PeerNumbers(zolt_test::RunPeerScript("abd_peer.py", input.str()));
    const size_t perRun = 1 + 2 * (kBins + 1) + 5;
    EXPECT_EQ(peer.size(), perRun * static_cast<size_t>(runs)) << "python3 peer";
    // EXPECT_EQ does not leave the function, so a short peer output has to return here before it
    // is indexed.
    if (peer.size() != perRun * static_cast<size_t>(runs)) return outcomes;
    for (int run = 0; run < runs; ++run) {
        // Runs are numbered from 1 in the peer's output, hence run + 1.
        const std::vector<double> ours = OutcomeNumbers(run + 1, outcomes[static_cast<size_t>(run)]);
        for (size_t i = 0; i < perRun; ++i)
            EXPECT_EQ(peer[static_cast<size_t>(run) * perRun + i], ours[i]) << "run " << run + 1 << " value " << i;
    }
    return outcomes;
}

// Ignores run and row, so the chosen bin holds the same value in every chirp of every run: a
// reflector that does not move.
CellFunc OneBin(double re, double im, int bin) {
    return [=](int, int, int k) { return k == bin ? tagComplex{re, im} : tagComplex{0, 0}; };
}

TEST(CPresenceDetector, WorkedValuesMatchThePeer) {
    struct Expected {
        uint32_t current, average;
        int status, nearBin, nearScore, farBin, farScore;
    };
    // I = 100 at bin 3 of every chirp (the filter calls the detector on frames 4, 8, 12, 16).
    const Expected steady[] = {{91, 303, 1, 3, 9, 0, 0}, {85, 487, 3, 3, 8, 3, 2},
                               {80, 597, 3, 3, 8, 3, 3}, {75, 663, 3, 3, 7, 3, 3}};
    const std::vector<RunOutcome> runs = ExpectPeerAgrees(4, 64, OneBin(100, 0, 3));
    // A fatal check, because the loop below indexes four outcomes.
    ASSERT_EQ(runs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RunOutcome& o = runs[static_cast<size_t>(i)];
        EXPECT_EQ(o.current[3], steady[i].current);
        EXPECT_EQ(o.average[3], steady[i].average);
        EXPECT_EQ(o.current[kBins], 0u);
        EXPECT_EQ(o.average[kBins], 0u);
        EXPECT_EQ(o.result.status, steady[i].status);
        EXPECT_EQ(o.result.nearBin, steady[i].nearBin);
        EXPECT_EQ(o.result.nearScore, steady[i].nearScore);
        EXPECT_EQ(o.result.farBin, steady[i].farBin);
        EXPECT_EQ(o.result.farScore, steady[i].farScore);
    }
    // A new detector is used here, so nothing of the steady case remains. 1068 / 10 would score
    // 106, and the near score stops at 100.
    const RunOutcome strong = ExpectPeerAgrees(1, 64, OneBin(1000, 500, 4)).at(0);
    EXPECT_EQ(strong.current[4], 1068u);
    EXPECT_EQ(strong.average[4], 3598u);
    EXPECT_EQ(strong.result.status, 3);
    EXPECT_EQ(strong.result.nearBin, 4);
    EXPECT_EQ(strong.result.nearScore, 100);
    EXPECT_EQ(strong.result.farBin, 4);
    EXPECT_EQ(strong.result.farScore, 33);
}

TEST(CPresenceDetector, DecisionTable) {
    struct Case {
        const char* name;
        uint32_t current[kBins];
        uint32_t average[kBins];
        // Status is 1 for near, 2 for far and 3 for both. Far example for bin 2, threshold 33: an
        // average of 530 gives 53, less 33 is 20, and a tenth of that is the score 2.
        int status, nearBin, nearScore, farBin, farScore;
    };
    const Case cases[] = {
        {"near 35 stays below the threshold", {0, 0, 35, 0, 0, 0, 0}, {}, 0, 0, 0, 0, 0},
        {"near 40 scores 4", {0, 0, 0, 40, 0, 0, 0}, {}, 1, 3, 4, 0, 0},
        {"near 1000 scores 100", {0, 0, 0, 0, 0, 1000, 0}, {}, 1, 5, 100, 0, 0},
        {"bins 0 and 1 are not tested", {5000, 5000, 0, 0, 0, 0, 0}, {9999, 9999, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"near tie keeps the first bin", {0, 0, 0, 77, 0, 77, 0}, {}, 1, 3, 7, 0, 0},
        {"average at the threshold does not qualify", {}, {0, 0, 339, 289, 229, 219, 209}, 0, 0, 0, 0, 0},
        {"ten above the threshold scores 1", {}, {0, 0, 0, 0, 320, 0, 0}, 2, 0, 0, 4, 1},
        {"nine above scores 0: no far detection", {}, {0, 0, 0, 0, 310, 0, 0}, 0, 0, 0, 0, 0},
        {"largest margin wins, not largest average", {}, {0, 0, 700, 0, 0, 0, 690}, 2, 0, 0, 6, 4},
        {"far tie keeps the first bin", {}, {0, 0, 530, 480, 0, 0, 0}, 2, 0, 0, 2, 2},
        {"averages above 9999 score 100", {}, {0, 0, 0, 10500, 0, 0, 0}, 2, 0, 0, 3, 100},
        {"near and far", {0, 0, 0, 0, 0, 0, 120}, {0, 0, 0, 0, 0, 0, 400}, 3, 6, 12, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPresenceDetector detector;
        // Sets the state that Process would have left, so each row of the table reaches Decide
        // exactly as written.
        for (int k = 0; k < kBins; ++k) {
            detector.mCurrent[k] = c.current[k];
            detector.mAverage[k] = c.average[k];
        }
        tagPRESENCE_RESULT r{};
        detector.Decide(&r);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.nearBin, c.nearBin);
        EXPECT_EQ(r.nearScore, c.nearScore);
        EXPECT_EQ(r.farBin, c.farBin);
        EXPECT_EQ(r.farScore, c.farScore);
        // Decide leaves the averages at zero, so a second Decide without a Process between them
        // would find none.
        for (uint32_t a : detector.mAverage) EXPECT_EQ(a, 0u);
        EXPECT_EQ(detector.mNearBinEnd, 7);
        EXPECT_EQ(detector.mNearThreshold, 3);
        // Fatal, because the next check reads through this pointer.
        ASSERT_NE(detector.mFarThresholds, nullptr);
        EXPECT_EQ(detector.mFarThresholds[2], 33);
    }
}

TEST(CPresenceDetector, RandomSpectraOverAWrappedHistoryMatchThePeer) {
    // 60 runs wrap the 50-row history; 32 rows make the detector repeat the last chirp.
    for (int rows : {32, 64}) {
        SCOPED_TRACE(rows);
        std::mt19937 rng(static_cast<unsigned>(rows));
        std::normal_distribution<double> noise(0.0, 300.0);
        std::vector<tagComplex> table;
        // The values are drawn up front and looked up by run, row and bin, so a cell's value does
        // not depend on the order of calls. The fixed seed makes each run of the test repeatable.
        for (size_t i = 0; i < 60u * static_cast<size_t>(rows) * kBins; ++i) table.push_back({noise(rng), noise(rng)});
        ExpectPeerAgrees(60, rows, [&](int run, int row, int k) {
            return table[(static_cast<size_t>(run) * static_cast<size_t>(rows) + static_cast<size_t>(row)) * kBins +
                         static_cast<size_t>(k)];
        });
    }
}

TEST(CPresenceDetector, LargeValuesStayDefinedAndMatchThePeer) {
    // Full-scale bins flipping sign, values past 2^21 (x 1024 leaves int32), past 16383 (the
    // slow state leaves int32) and past int32 itself (read saturated).
    const double extremes[] = {32767, -32767, 8.4e6, -8.4e6, 3e9, -3e9, -2147483648.0};
    ExpectPeerAgrees(200, 64, [&](int run, int row, int k) {
        const double v = extremes[static_cast<size_t>(run + row + k) % 7];
        return tagComplex{v, -extremes[static_cast<size_t>(run * 3 + k) % 7]};
    });
    ExpectPeerAgrees(200, 64, [](int, int row, int) {
        const double v = (row % 2 ? 32767.0 : -32767.0);
        return tagComplex{v, -v};
    });
}

TEST(CPresenceDetector, StrongStaticReflectorSettlesToNothing) {
    const std::vector<RunOutcome> runs = ExpectPeerAgrees(200, 64, OneBin(8.4e6, -6.1e6, 2));
    ASSERT_EQ(runs.size(), 200u);
    // The spectrum is the same in all 200 runs, so however strong the bin is, it must end as
    // background with no average left.
    EXPECT_EQ(runs.back().result.status, 0);
    for (uint32_t a : runs.back().average) EXPECT_EQ(a, 0u);
}

TEST(CPresenceDetector, NarrowOrEmptySpectrumReadsZeros) {
    CPresenceDetector detector;
    const CComplexMat empty;
    const RunOutcome o = RunOnce(detector, empty);
    EXPECT_EQ(o.result.status, 0);
    // Three columns instead of seven: bins 3 to 6 do not exist in the matrix and must read as
    // zero.
    CComplexMat narrow(64, 3, 1, 500.0, 0.0);
    const RunOutcome n = RunOnce(detector, narrow);
    // 468 >> 5 is 14, and 468 - 14 = 454. The empty run before this one must not have changed the
    // outcome.
    EXPECT_EQ(n.current[2], 454u);  // (500 x 1024 - 32000) >> 10 = 468, less 468 >> 5
    EXPECT_EQ(n.current[3], 0u);
}
}  // namespace
