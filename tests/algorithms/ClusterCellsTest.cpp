/*
 * Checks ClusterCells, which groups touching detected cells of a matrix and lists one centre per
 * group. Small masks drawn as text go through Mask and Clusters and are compared with expected row
 * and column pairs, where each centre is the truncated mean of the group's cells. The last test
 * runs the same call on a thread with a limited stack and polls an atomic flag before it reads the
 * result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "MptTestMaps.h"
#include "common/base/CBaseThread.h"
#include "dataprocess/algorithms/ClusterCells.h"

namespace {
// A mask from text: '#' is a detected cell.
CComplexMat Mask(const std::vector<std::string>& lines) {
    // The first line sets the width, so there must be at least one line and none may be longer.
    CComplexMat d(static_cast<int>(lines.size()), static_cast<int>(lines[0].size()), 1);
    for (size_t r = 0; r < lines.size(); ++r)
        for (size_t c = 0; c < lines[r].size(); ++c)
            if (lines[r][c] == '#') d.SetOneValue(static_cast<int>(r), static_cast<int>(c), 1.0, 0.0);
    return d;
}

CellList Clusters(const CComplexMat& d) {
    CPtrListCtrl list;
    list.AddData(PackMptCell(1, 1));  // emptied first
    ClusterCells(d, &list);
    return Cells(list);
}

// Runs ClusterCells on a thread with the MPT process thread's 4 MiB stack.
class ClusterOnSmallStack : public IThreadFuncInterface {
public:
    explicit ClusterOnSmallStack(const CComplexMat& d) : mMask(d) {}
    int ThreadLoop(uint64_t) override {
        ClusterCells(mMask, &mList);
        mDone = true;
        return 0;
    }
    // Held by reference, so the mask must outlive the thread that reads it.
    const CComplexMat& mMask;
    CPtrListCtrl mList;
    std::atomic<bool> mDone{false};
};
} // namespace

TEST(ClusterCells, SizesShapesAndOrder) {
    // In the row-major case the right-hand cluster has rows 2, 3, 3, 3, 4 and columns 6, 5, 6, 7,
    // 7: 15 / 5 = 3 and 31 / 5 = 6.
    const struct {
        const char* name;
        std::vector<std::string> mask;
        CellList clusters;
    } cases[] = {
        {"one to three cells are dropped", {"#.##.###", "........", "#......."}, {}},
        {"four in a line", {"........", ".####...", "........"}, {{1, 2}}},  // columns 1..4: 10 / 4
        {"four in a square", {"......", "......", "...##.", "...##."}, {{2, 3}}},  // 10 / 4 = 2, 14 / 4 = 3
        {"diagonal neighbours are separate", {"##..", "##..", "..##", "..##"}, {{0, 0}, {2, 2}}},
        {"listed by first cell, row-major",
         {".....####", "#........", "#.....#..", "##...###.", "#......#."},
         {{0, 6}, {2, 0}, {3, 6}}},
        {"a snake is one cluster",
         {"#####", "....#", "#####", "#....", "#####"},
         {{2, 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.clusters, Clusters(Mask(c.mask))) << c.name;
}

TEST(ClusterCells, DetectedMeansMagnitudeOfRealPartAtLeast1e16) {
    CComplexMat d(3, 6, 1);
    const double values[] = {1e-16, -1e-16, 5.0, -3.0, 2e-16, 1.0};
    for (int c = 0; c < 6; ++c) d.SetOneValue(1, c, values[c], 0.0);
    EXPECT_EQ((CellList{{1, 2}}), Clusters(d));  // 2.5 truncated
    d.SetOneValue(1, 0, 9e-17, 0.0);
    // Columns 1 to 3 and column 5 remain, runs of three and one, both too short to be listed.
    d.SetOneValue(1, 4, 0.0, 7.0);  // the imaginary part does not count
    EXPECT_EQ((CellList{}), Clusters(d));
    CComplexMat empty;
    EXPECT_EQ((CellList{}), Clusters(empty));
    ClusterCells(d, nullptr);
}

TEST(ClusterCells, FullLargeMapOnTheProcessThreadStack) {
    const CComplexMat full(256, 445, 1, 1.0, 0.0);
    // Declared before the thread, so it is destroyed after it.
    ClusterOnSmallStack body(full);
    CBaseThread thread;
    ASSERT_EQ(1, thread.StartThread("MptClusterTest", &body, 0, 0, 4 * 1024 * 1024, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!body.mDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stopped before the assertion, which would otherwise leave the test with the thread still
    // running.
    thread.StopThread();
    ASSERT_TRUE(body.mDone);
    // Rows average 255 / 2 = 127.5 and columns 444 / 2 = 222, truncated to 127 and 222.
    EXPECT_EQ((CellList{{127, 222}}), Cells(body.mList));
}
