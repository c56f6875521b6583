// The single-object tracker on synthetic cross-product matrices: a walking target checked chunk
// by chunk and report by report against the python peer, then the behaviours at its edges.
#include "dataprocess/algorithms/CSingleObjectTrack_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataprocess/algorithms/CKalmanFilter_internal.h"
#include "tests/support/PeerRun.h"

namespace {

constexpr double kWave = 0.005;  // 60 GHz
constexpr double kRangeResolution = 0.05;
constexpr double kVelocityResolution = 0.1;
constexpr int kRows = 16;
constexpr int kCols = 59;

struct Blob {
    double row, col;   // centre in the cross-product matrix
    double amplitude;  // 0: no target
    double angle;      // radians off the boresight
};

double Hash(int a, int b, int c) {
    uint32_t x = static_cast<uint32_t>(a * 7919 + b * 104729 + c * 131);
    x *= 2654435761u;
    return static_cast<double>((x >> 12) % 2001) / 1000.0 - 1.0;
}

// Cross products of one target: a round blob whose every cell carries the phase of the arrival
// angle (as the tracker reads it after turning back the row's Doppler phase), over a weak
// noise floor.
CComplexMat Chunk(const Blob& b, int seed, double wave = kWave, int rows = kRows, int cols = kCols) {
    CComplexMat m(rows, cols, 1);
    const double phase = std::sin(b.angle) * 2 * M_PI * 0.00625 / wave;
    for (int i = 0; i < rows; ++i) {
        const double w = (i - rows * 0.5) / rows * 4.6;
        for (int c = 0; c < cols; ++c) {
            const double d2 = (i - b.row) * (i - b.row) + (c - b.col) * (c - b.col);
            const double amp = b.amplitude * std::exp(-d2 / 2.0);
            const double noise = 100.0 * Hash(seed, i, c);
            m.SetOneValue(i, c, amp * std::cos(phase - w) + noise, amp * std::sin(phase - w) + 100.0 * Hash(c, seed, i));
        }
    }
    return m;
}

double MapSum(const CSingleObjectTrack& t) {
    double sum = 0;
    const CComplexMat& map = t.GetMap();
    for (int i = 0; i < map.Size(); ++i) sum += map.buffer.GetArray()[i].re;
    return sum;
}

struct Window {
    int r0, r1, c0, c1;
};
Window WindowOf(const CSingleObjectTrack& t) {
    Window w{};
    t.GetWindow(&w.r0, &w.r1, &w.c0, &w.c1);
    return w;
}

class SingleObjectTrack : public ::testing::Test {
protected:
    void SetUp() override { mTrack.Init(kWave, kRangeResolution, kVelocityResolution, nullptr, 0); }

    struct Report {
        double x, y, range, angle, velocity;
    };
    Report TrackInfo() {
        Report r{};
        mTrack.GetTrackInfo(&r.x, &r.y, &r.range, &r.angle, &r.velocity);
        return r;
    }
    // chunks of the blob, then one report.
    Report Period(const Blob& b, int chunks = 3) {
        for (int k = 0; k < chunks; ++k) mTrack.Process(Chunk(b, ++mSeed));
        return TrackInfo();
    }

    CSingleObjectTrack mTrack;
    int mSeed = 0;
};

TEST(KalmanFilter, StartsFromItsConstantsAndConverges) {
    CKalmanFilter k;
    EXPECT_EQ(k.mQ, 0.0001);
    EXPECT_EQ(k.mR, 0.0005);
    EXPECT_EQ(k.mP, 1.0);
    EXPECT_EQ(k.mX, 0.0001);
    // K = 1 / 1.0005: the first estimate lands next to the measurement.
    const double gain = 1.0 / 1.0005;
    EXPECT_DOUBLE_EQ(k.Update(10.0), 0.0001 + gain * (10.0 - 0.0001));
    EXPECT_DOUBLE_EQ(k.mP, 1.0 - gain + 0.0001);
    for (int i = 0; i < 50; ++i) k.Update(20.0);
    EXPECT_NEAR(k.mX, 20.0, 1e-6);
    // The variance settles where the gain no longer moves it.
    const double p = k.mP;
    k.Update(20.0);
    EXPECT_NEAR(k.mP, p, 1e-12);
    k.Reset();
    EXPECT_EQ(k.mP, 1.0);
    EXPECT_EQ(k.mX, 0.0001);
}

// A person walks away and across, disappears for a while and comes back: every chunk's range
// and velocity, every report, window and history equal the peer's.
TEST_F(SingleObjectTrack, WalkingTargetMatchesThePeer) {
    constexpr int kChunks = 75, kReportEvery = 3;
    std::ostringstream head;
    head.precision(17);
    head << "{\"mode\": \"tracker\", \"wave\": " << kWave << ", \"rr\": " << kRangeResolution
         << ", \"vr\": " << kVelocityResolution << ", \"rows\": " << kRows << ", \"cols\": " << kCols
         << ", \"chunks\": " << kChunks << ", \"reportEvery\": " << kReportEvery << "}\n";
    std::string input = head.str();
    struct Seen {
        double range, velocity;
    };
    std::vector<Seen> chunks;
    std::vector<std::vector<double>> reports, histories;
    for (int t = 1; t <= kChunks; ++t) {
        Blob b{8 + 3 * std::sin(t / 7.0), 12 + 0.4 * t, 2e6, 0.3 * std::sin(t / 10.0)};
        if (t > 30 && t <= 45) b.amplitude = 0;  // gone for five reports
        if (t > 60) b.amplitude = 3e4;          // weak: projected, but no range from the peak
        const CComplexMat m = Chunk(b, t);
        input.append(reinterpret_cast<const char*>(m.buffer.GetArray()), sizeof(tagComplex) * m.Size());
        mTrack.Process(m);
        chunks.push_back({mTrack.GetRange(), mTrack.GetVelocity()});
        if (t % kReportEvery == 0) {
            Report r = TrackInfo();
            const Window w = WindowOf(mTrack);
            reports.push_back({r.x, r.y, r.angle, r.range, r.velocity, double(w.r0), double(w.r1), double(w.c0),
                               double(w.c1)});
            std::vector<double> h;
            for (int k = 0; k < mTrack.GetHistoryCount(); ++k) {
                const CSingleObjectTrack::TrackResult& e = mTrack.GetResults()[k];
                h.insert(h.end(), {e.x, e.y, e.angle, e.range, e.velocity});
            }
            histories.push_back(h);
        }
    }
    const std::string output = zolt_test::RunPeerScript("mtt_peer.py", input);
    ASSERT_FALSE(output.empty()) << "python3 peer";
    std::istringstream lines(output);
    std::string line;
    size_t chunk = 0, report = 0, history = 0;
    int found = 0, empty = 0, heldRange = 0;
    const auto near = [](double ours, double peer) { return std::fabs(ours - peer) <= 1e-9 * std::max(1.0, std::fabs(peer)); };
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        int at = 0;
        in >> tag;
        if (tag == "C") {
            double range, velocity;
            in >> at >> range >> velocity;
            ASSERT_LT(chunk, chunks.size());
            EXPECT_TRUE(near(chunks[chunk].range, range)) << "chunk " << at << ": " << chunks[chunk].range << " " << range;
            EXPECT_TRUE(near(chunks[chunk].velocity, velocity)) << "chunk " << at;
            heldRange += range > 0;
            ++chunk;
        } else if (tag == "R") {
            in >> at;
            ASSERT_LT(report, reports.size());
            for (size_t k = 0; k < 9; ++k) {
                double v;
                in >> v;
                EXPECT_TRUE(near(reports[report][k], v)) << "report at chunk " << at << " value " << k << ": "
                                                         << reports[report][k] << " " << v;
            }
            (reports[report][1] >= 0 ? found : empty)++;
            ++report;
        } else if (tag == "H") {
            ASSERT_LT(history, histories.size());
            for (size_t k = 0; k < histories[history].size(); ++k) {
                double v;
                in >> v;
                EXPECT_TRUE(near(histories[history][k], v)) << "history " << history << " value " << k;
            }
            ++history;
        }
    }
    EXPECT_EQ(chunk, chunks.size());
    EXPECT_EQ(report, reports.size());
    EXPECT_EQ(history, histories.size());
    // The scene exercises what it means to: positions, empty reports, chunks with and without range.
    EXPECT_GE(found, 8);
    EXPECT_GE(empty, 5);
    EXPECT_GE(heldRange, 30);
    EXPECT_LT(heldRange, kChunks - 15);
}

// Chunks whose peak stays below 50000 still fill the map: once four reports in a row hold a
// target, the range comes from the map position.
// A gate window that starts 10 bins out sees the same person as the whole matrix: his range
// and his place on the map count from the sensor, not from the window's first column.
TEST_F(SingleObjectTrack, RangesCountFromTheSensorWhateverTheGateStart) {
    constexpr int kGateStart = 10;
    CSingleObjectTrack gated;
    gated.Init(kWave, kRangeResolution, kVelocityResolution, nullptr, 0);
    Report whole{}, window{};
    for (int period = 0; period < 6; ++period) {
        for (int k = 0; k < 3; ++k) {
            const CComplexMat full = Chunk({8, 30, 2e6, 0.2}, ++mSeed, kWave, kRows, kCols + kGateStart);
            CComplexMat cut(kRows, kCols, 1);
            for (int i = 0; i < kRows; ++i)
                for (int c = 0; c < kCols; ++c) cut.SetOneValue(i, c, full.GetOneValue(i, c + kGateStart));
            mTrack.Process(full);
            gated.Process(cut, kGateStart);
            // The peak lies far from both matrices' edges: the same centroid, the same range.
            EXPECT_DOUBLE_EQ(gated.GetRange(), mTrack.GetRange());
        }
        whole = TrackInfo();
        gated.GetTrackInfo(&window.x, &window.y, &window.range, &window.angle, &window.velocity);
    }
    // Column 30 of 0.05 m bins less the 0.09 m offset.
    EXPECT_NEAR(window.range, 30 * kRangeResolution - 0.09, kRangeResolution);
    // Noise cells the window leaves out move the map's centroid by a fraction of a cell.
    ASSERT_GE(whole.y, 0.0);
    EXPECT_NEAR(window.y, whole.y, kRangeResolution);
    EXPECT_NEAR(window.x, whole.x, kRangeResolution);
}

TEST_F(SingleObjectTrack, WeakPeakTakesTheRangeFromTheMap) {
    const Blob weak{8, 30, 3e4, 0.1};
    Report r{};
    for (int k = 0; k < 4; ++k) {
        r = Period(weak);
        EXPECT_EQ(mTrack.GetRange(), -1.0);
        EXPECT_EQ(mTrack.GetVelocity(), 0.0);
        EXPECT_EQ(r.y < 0, k < 3) << "report " << k;
    }
    ASSERT_GT(r.y, 1.0);
    EXPECT_DOUBLE_EQ(r.range, std::sqrt(r.x * r.x + r.y * r.y));
    EXPECT_EQ(r.velocity, 0.0);
    EXPECT_NEAR(r.angle, std::atan(r.x / r.y), 1e-15);

    // A strong peak gives its own range, then smooths it: 0.8 of the held one.
    mTrack.Process(Chunk({8, 30, 2e6, 0.1}, 99));
    const double first = mTrack.GetRange();
    EXPECT_GT(first, 0.0);
    EXPECT_NEAR(first, 30 * kRangeResolution - 0.09, 2 * kRangeResolution);
    mTrack.Process(Chunk({8, 34, 2e6, 0.1}, 100));
    const double raw = mTrack.GetRange() - 0.8 * first;
    EXPECT_NEAR(raw / 0.2, 34 * kRangeResolution - 0.09, 2 * kRangeResolution);
}

// Fewer than four consecutive reports with a target give y = -1 and a zero history record; a
// report without one (once the last four maps no longer hold it either) starts the count again.
TEST_F(SingleObjectTrack, FourConsecutiveReportsBeforeAPosition) {
    const Blob target{8, 30, 2e6, 0.2};
    const std::string pattern = "TTTTTTEEEEEEEETTTTT";  // T: target, E: nothing
    std::string ys;
    std::vector<bool> found;
    for (char p : pattern) {
        const Report r = Period(p == 'T' ? target : Blob{8, 30, 0, 0});
        ys += r.y >= 0 ? 'y' : '-';
        // A find narrows the window to 13 x 13 (the target is far from the map's edges).
        const Window w = WindowOf(mTrack);
        found.push_back(w.r1 - w.r0 == 13 && w.c1 - w.c0 == 13);
        const bool fourInARow =
            found.size() >= 4 && std::all_of(found.end() - 4, found.end(), [](bool f) { return f; });
        EXPECT_EQ(r.y >= 0, fourInARow) << "report " << found.size();
        const CSingleObjectTrack::TrackResult& last = mTrack.GetResults()[mTrack.GetHistoryCount() - 1];
        if (r.y < 0) {
            EXPECT_EQ(r.y, -1.0);
            EXPECT_EQ(r.x, 0.0);
            EXPECT_EQ(r.angle, 0.0);
            EXPECT_TRUE(last.x == 0 && last.y == 0 && last.angle == 0 && last.range == 0 && last.velocity == 0);
        } else {
            EXPECT_EQ(last.y, r.y);
            EXPECT_EQ(last.range, r.range);
            EXPECT_NEAR(r.angle, std::atan(r.x / r.y), 1e-15);
        }
    }
    EXPECT_EQ(ys.substr(0, 6), "---yyy");
    EXPECT_EQ(ys.substr(ys.size() - 6), "----yy") << ys;
}

// A target within 0.12 m of the origin on both axes has angle 0; just beyond, the angle is
// atan(x / y) again.
TEST_F(SingleObjectTrack, TargetAtTheOriginHasAngleZero) {
    struct Case {
        double col;
        bool zero;
    };
    for (const Case& c : {Case{3, true}, Case{6, false}}) {
        SCOPED_TRACE(c.col);
        mTrack.Init(kWave, kRangeResolution, kVelocityResolution, nullptr, 0);
        // Off the boresight so that x is not 0.
        const Blob b{8, c.col, 2e6, 0.4};
        Report r{};
        for (int k = 0; k < 4; ++k) r = Period(b);
        ASSERT_GE(r.y, 0.0);
        EXPECT_EQ(r.y < 0.12 && std::fabs(r.x) < 0.12, c.zero) << r.x << " " << r.y;
        EXPECT_NE(r.x, 0.0);
        if (c.zero)
            EXPECT_EQ(r.angle, 0.0);
        else
            EXPECT_DOUBLE_EQ(r.angle, std::atan(r.x / r.y));
    }
}

// Cells at 84 degrees or more are kept only nearer than half a metre; beyond about 71 degrees
// (0.95 / tan 70 degrees) cells half a metre away or more are dropped.
TEST_F(SingleObjectTrack, WideAnglesAreKeptOnlyNearTheSensor) {
    // A longer wave reads angles up to 90 degrees off the phase; 0.5 m is 10 columns.
    constexpr double kLongWave = 0.0125;
    struct Case {
        double degrees;
        double col;
        bool kept;
    };
    const Case cases[] = {
        {86, 6, true},  {86, 30, false}, {-86, 6, true}, {-86, 30, false}, {76, 6, true},
        {76, 30, false}, {-76, 40, false}, {66, 30, true}, {-66, 40, true}, {0, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees at column " + std::to_string(c.col));
        mTrack.Init(kLongWave, kRangeResolution, kVelocityResolution, nullptr, 0);
        // A bare blob: no noise cell of another angle may land in the map.
        CComplexMat m = Chunk({8, c.col, 2e6, c.degrees * M_PI / 180}, 1, kLongWave);
        const double phase = std::sin(c.degrees * M_PI / 180) * 2 * M_PI * 0.00625 / kLongWave;
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < kCols; ++j) {
                const double w = (i - kRows * 0.5) / kRows * 4.6;
                const double d2 = (i - 8.0) * (i - 8.0) + (j - c.col) * (j - c.col);
                const double amp = d2 <= 8 ? 2e6 * std::exp(-d2 / 2.0) : 1e-3;
                m.SetOneValue(i, j, amp * std::cos(phase - w), amp * std::sin(phase - w));
            }
        mTrack.Process(m);
        const double sum = MapSum(mTrack);
        EXPECT_EQ(sum > 0, c.kept) << sum;
        // Kept cells lie on the side of their angle.
        if (c.kept && c.degrees != 0) {
            double side = 0;
            const CComplexMat& map = mTrack.GetMap();
            for (int r = 0; r < map.nRows; ++r)
                for (int col = 0; col < map.nCols; ++col) side += map.GetOneValue(r, col).re * (99.0 - r);
            EXPECT_EQ(side > 0, c.degrees > 0);
        }
    }
}

// A polygon of fewer than 3 points leaves every cell open; one that excludes the target keeps
// the map empty there, so the target is never found.
TEST_F(SingleObjectTrack, DetectBoundLimitsTheMap) {
    const Blob target{8, 30, 2e6, 0.2};
    const POINT two[2] = {{0, -70}, {200, 70}};
    mTrack.Init(kWave, kRangeResolution, kVelocityResolution, two, 2);
    EXPECT_FALSE(mTrack.HasDetectMask());
    Report r{};
    for (int k = 0; k < 4; ++k) r = Period(target);
    EXPECT_GT(r.y, 0.0);

    // The target lands near the boresight rows about 30 columns deep: a polygon over the far
    // half of the map leaves it out, one around it keeps it.
    const POINT far[4] = {{0, 10}, {200, 10}, {200, 70}, {0, 70}};
    const POINT around[4] = {{60, -40}, {140, -40}, {140, 40}, {60, 40}};
    struct Case {
        const POINT* points;
        bool found;
    };
    for (const Case& c : {Case{far, false}, Case{around, true}}) {
        mTrack.Init(kWave, kRangeResolution, kVelocityResolution, c.points, 4);
        ASSERT_TRUE(mTrack.HasDetectMask());
        int found = 0;
        for (int k = 0; k < 6; ++k) found += Period(target).y >= 0;
        EXPECT_EQ(found > 0, c.found);
        if (!c.found) {
            for (int k = 0; k < 3; ++k) mTrack.Process(Chunk(target, ++mSeed));
            EXPECT_EQ(MapSum(mTrack), 0.0);
        }
    }
    // Vertices map x to rows and y + 70 to columns, clamped to the map; edges stay open.
    mTrack.Init(kWave, kRangeResolution, kVelocityResolution, around, 4);
    EXPECT_EQ(mTrack.DetectMaskAt(60, 30), 1);
    EXPECT_EQ(mTrack.DetectMaskAt(100, 110), 1);
    EXPECT_EQ(mTrack.DetectMaskAt(59, 30), 0);
    EXPECT_EQ(mTrack.DetectMaskAt(100, 111), 0);
    const POINT huge[3] = {{-5, INT32_MIN}, {1000, INT32_MAX}, {1000, INT32_MIN}};
    mTrack.Init(kWave, kRangeResolution, kVelocityResolution, huge, 3);
    EXPECT_EQ(mTrack.DetectMaskAt(199, 0), 1);
    // Null points with a count are no polygon.
    mTrack.Init(kWave, kRangeResolution, kVelocityResolution, nullptr, 5);
    EXPECT_FALSE(mTrack.HasDetectMask());
}

// The window narrows to 13 x 13 around a find, widens by 2 cells per side per empty report
// back to the whole map; after the gap the Kalman filters pull the first position toward the
// last one.
TEST_F(SingleObjectTrack, WindowAndKalmanStateAcrossAGap) {
    const Blob before{8, 20, 2e6, 0.3}, after{8, 40, 2e6, -0.3};
    for (int k = 0; k < 3; ++k) Period(before);
    Window w = WindowOf(mTrack);
    EXPECT_EQ(w.r1 - w.r0, 13);
    EXPECT_EQ(w.c1 - w.c0, 13);
    double lastRow = 0, lastCol = 0, value = 0;
    for (int k = 0; k < 3; ++k) mTrack.Process(Chunk(before, ++mSeed));
    mTrack.LocatePeak(&lastRow, &lastCol, &value);
    ASSERT_GT(value, 1.0);
    w = WindowOf(mTrack);
    int grown = 0, heldByHistory = 0;
    while (!(w.r0 == 0 && w.r1 == 200 && w.c0 == 0 && w.c1 == 140)) {
        const Window previous = w;
        Period({8, 20, 0, 0});
        w = WindowOf(mTrack);
        // The last four maps still score the target for a few reports.
        if (grown == 0 && w.r1 - w.r0 == 13 && w.c1 - w.c0 == 13) {
            ASSERT_LT(++heldByHistory, 5);
            continue;
        }
        EXPECT_EQ(w.r0, std::max(0, previous.r0 - 2));
        EXPECT_EQ(w.r1, std::min(200, previous.r1 + 2));
        EXPECT_EQ(w.c0, std::max(0, previous.c0 - 2));
        EXPECT_EQ(w.c1, std::min(140, previous.c1 + 2));
        ASSERT_LT(++grown, 100);
    }
    EXPECT_GT(grown, 20);

    // The same chunks after a fresh start find the new place without the pull.
    CSingleObjectTrack fresh;
    fresh.Init(kWave, kRangeResolution, kVelocityResolution, nullptr, 0);
    double row = 0, col = 0, freshRow = 0, freshCol = 0;
    for (int k = 0; k < 3; ++k) {
        const CComplexMat m = Chunk(after, 1000 + k);
        mTrack.Process(m);
        fresh.Process(m);
    }
    mTrack.LocatePeak(&row, &col, &value);
    fresh.LocatePeak(&freshRow, &freshCol, &value);
    ASSERT_GT(value, 1.0);
    EXPECT_GT(std::fabs(freshCol - lastCol), 10.0);
    EXPECT_GT(std::fabs(freshRow - lastRow), 5.0);
    // Pulled: strictly between the last position and where the target is now.
    EXPECT_GT((col - lastCol) * (freshCol - col), 0.0);
    EXPECT_GT((row - lastRow) * (freshRow - row), 0.0);
    EXPECT_GT(std::fabs(freshCol - col), 1.0);
}

// A matrix without columns (a gate that selects nothing), or too small for the projection,
// finds nothing and projects nothing; Free drops the history until the next Init.
TEST_F(SingleObjectTrack, DegenerateMatricesAndFree) {
    mTrack.Process(Chunk({8, 30, 2e6, 0}, 1));
    ASSERT_GT(mTrack.GetRange(), 0.0);
    CComplexMat none(kRows, 0);
    mTrack.Process(none);
    EXPECT_EQ(mTrack.GetRange(), -1.0);
    EXPECT_EQ(mTrack.GetVelocity(), 0.0);
    mTrack.Init(kWave, kRangeResolution, kVelocityResolution, nullptr, 0);
    mTrack.Process(Chunk({4, 2, 2e6, 0}, 2, kWave, 8, 5));
    EXPECT_EQ(MapSum(mTrack), 0.0);
    const Report r = TrackInfo();
    EXPECT_EQ(r.y, -1.0);
    ASSERT_NE(mTrack.GetResults(), nullptr);
    mTrack.Free();
    EXPECT_EQ(mTrack.GetResults(), nullptr);
    EXPECT_FALSE(mTrack.HasDetectMask());
    mTrack.Init(kWave, kRangeResolution, kVelocityResolution, nullptr, 0);
    ASSERT_NE(mTrack.GetResults(), nullptr);
    EXPECT_EQ(mTrack.GetResults()[7].y, 0.0);
}

// Each history map owns its cells: clearing the map after a report leaves the newest history
// map as it was.
TEST_F(SingleObjectTrack, HistoryMapsAreCopies) {
    Period({8, 30, 2e6, 0.1});
    const CComplexMat& newest = mTrack.GetMapHistory(3);
    double sum = 0;
    for (int i = 0; i < newest.Size(); ++i) sum += newest.buffer.GetArray()[i].re;
    EXPECT_GT(sum, 0.0);
    EXPECT_EQ(MapSum(mTrack), 0.0);
    for (int a = 0; a < 4; ++a) {
        EXPECT_NE(mTrack.GetMapHistory(a).buffer.GetArray(), mTrack.GetMap().buffer.GetArray());
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(mTrack.GetMapHistory(a).buffer.GetArray(), mTrack.GetMapHistory(b).buffer.GetArray());
    }
    Period({8, 30, 0, 0});
    double older = 0;
    for (int i = 0; i < newest.Size(); ++i) older += mTrack.GetMapHistory(2).buffer.GetArray()[i].re;
    EXPECT_EQ(older, sum);
}

}  // namespace
