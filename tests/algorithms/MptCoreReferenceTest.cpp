// The MPT detection core against mpt_core_reference.py, numpy written from the steps' words:
// lists equal exactly and in order, maps within 1e-12 relative.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "MptTestMaps.h"
#include "dataprocess/algorithms/ApplyMTIFilter.h"
#include "dataprocess/algorithms/BuildRangeAngleMap_internal.h"
#include "dataprocess/algorithms/CFAR2D.h"
#include "dataprocess/algorithms/ClusterCells.h"
#include "dataprocess/algorithms/DetectRangeDopplerPeaks.h"
#include "dataprocess/algorithms/NormalizeAndDetect.h"
#include "dataprocess/algorithms/SmoothMap3x3.h"

namespace {
// One named value from the peer's file. kind tells which member holds it: 1 and 2 fill matrix, 3
// cells, 4 numbers and 5 bytes; the others keep their defaults.
struct Record {
    int kind = 0;
    CComplexMat matrix;
    CellList cells;
    std::vector<double> numbers;
    std::vector<uint8_t> bytes;
};

// Parses the peer's binary file, a run of entries made of name length, name, kind and body.
// Integers take 4 bytes and doubles 8, copied with memcpy in the host's byte order, so no value
// has to be aligned.
class RecordReader {
public:
    explicit RecordReader(std::string data) : mData(std::move(data)) {}

    bool ReadAll(std::map<std::string, Record>& records) {
        while (mPos < mData.size()) {
            const int nameLength = Int();
            if (!Has(nameLength)) return false;
            const std::string name = mData.substr(mPos, nameLength);
            mPos += nameLength;
            // A name that occurs twice lands in the same Record: a matrix or bytes body replaces
            // the old one, while cells and numbers are appended to.
            Record& r = records[name];
            r.kind = Int();
            if (!ReadBody(r)) return false;
        }
        return true;
    }

private:
    // Besides guarding the next n bytes, Has(0) tells whether an earlier read ran off the end,
    // because Int and Double advance mPos even when the bytes are not there.
    bool Has(int64_t n) const { return n >= 0 && mPos + static_cast<size_t>(n) <= mData.size(); }
    // A cut-off file yields 0 here instead of an error. The position still moves past the end, so
    // the next Has call fails and the truncation reaches ReadAll.
    int Int() {
        int32_t v = 0;
        if (Has(4)) memcpy(&v, mData.data() + mPos, 4);
        mPos += 4;
        return v;
    }
    double Double() {
        double v = 0;
        if (Has(8)) memcpy(&v, mData.data() + mPos, 8);
        mPos += 8;
        return v;
    }
    bool ReadBody(Record& r) {
        switch (r.kind) {
        case 1: {
            const int rows = Int(), cols = Int();
            r.matrix = CComplexMat(rows, cols, 1);
            // Widened before multiplying so that a large shape cannot overflow int. A cell is two
            // doubles, 16 bytes: a 2 x 3 matrix needs 96.
            const int64_t bytes = static_cast<int64_t>(rows) * cols * 16;
            if (!Has(bytes)) return false;
            if (bytes > 0) memcpy(static_cast<void*>(r.matrix.buffer.GetArray()), mData.data() + mPos, bytes);
            mPos += bytes;
            return true;
        }
        case 2: {
            // Sparse form: count entries of flat index, real and imaginary part, 20 bytes each.
            // The index is row * cols + column, the layout SameMap decodes in its message, and it
            // is range-checked before the write.
            const int rows = Int(), cols = Int(), count = Int();
            r.matrix = CComplexMat(rows, cols, 1);
            for (int k = 0; k < count; ++k) {
                const int index = Int();
                const double re = Double(), im = Double();
                if (index < 0 || index >= r.matrix.Size()) return false;
                r.matrix.buffer.GetArray()[index] = tagComplex{re, im};
            }
            return Has(0);
        }
        case 3: {
            const int count = Int();
            for (int k = 0; k < count; ++k) {
                // The row is read in a statement of its own, because two Int() calls as arguments
                // of one call could run in either order and swap row and column.
                const int row = Int();
                r.cells.emplace_back(row, Int());
            }
            return Has(0);
        }
        case 4: {
            const int count = Int();
            for (int k = 0; k < count; ++k) r.numbers.push_back(Double());
            return Has(0);
        }
        case 5: {
            const int count = Int();
            // Checked before the copy, since the iterators built from mPos and count must stay
            // inside mData.
            if (!Has(count)) return false;
            r.bytes.assign(mData.begin() + mPos, mData.begin() + mPos + count);
            mPos += count;
            return true;
        }
        default:
            return false;
        }
    }

    std::string mData;
    size_t mPos = 0;
};

::testing::AssertionResult SameMap(const CComplexMat& expected, const CComplexMat& actual) {
    // Compared first, because the loop below indexes both buffers with one k and the expected
    // size.
    if (expected.nRows != actual.nRows || expected.nCols != actual.nCols)
        return ::testing::AssertionFailure() << "shape " << actual.nRows << "x" << actual.nCols << " instead of "
                                             << expected.nRows << "x" << expected.nCols;
    // The equality test comes first to accept two zeros or two equal infinities, whose difference
    // would be NaN. The tolerance is relative, so 1000 may be off by 1e-9, but an expected 0
    // accepts nothing except 0.
    auto close = [](double a, double b) { return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); };
    for (int k = 0; k < expected.Size(); ++k) {
        const tagComplex e = expected.buffer.GetArray()[k], a = actual.buffer.GetArray()[k];
        if (!close(e.re, a.re) || !close(e.im, a.im))
            return ::testing::AssertionFailure() << "cell (" << k / expected.nCols << ", " << k % expected.nCols
                                                 << "): " << a.re << " + " << a.im << "j instead of " << e.re << " + "
                                                 << e.im << "j";
    }
    return ::testing::AssertionSuccess();
}

// The integer pattern the reference builds for the MTI frames, exact in doubles.
void FillMtiFrame(std::vector<CComplexMat>& a, int rows, int cols, int frame) {
    for (int j = 0; j < 8; ++j) {
        a[j].Init(rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // The int64_t factor comes first so that the whole product is computed in 64 bits.
                // For j, r, c and frame all 0 it is 1 * 3 * 5 * 7 = 105, so re is -399 and the
                // cell gets -49.875; im is -498 and gives -31.125.
                const int64_t re = (int64_t(j + 1) * (r + 3) * (c + 5) * (frame + 7)) % 1009 - 504;
                const int64_t im = (int64_t(j) * 31 + r * 17 + c * 11 + frame * 5) % 997 - 498;
                a[j].SetOneValue(r, c, re / 8.0, im / 16.0);
            }
    }
}

CComplexMat MaskOf(const std::vector<uint8_t>& bytes, int rows, int cols) {
    CComplexMat d(rows, cols, 1);
    // Stops at the shorter of the two, so a byte list that does not fit the shape never writes
    // outside the map.
    for (size_t k = 0; k < bytes.size() && k < size_t(d.Size()); ++k)
        if (bytes[k]) d.buffer.GetArray()[k].re = 1.0;
    return d;
}

// Runs the python peer once for the suite and shares its parsed records through statics, which the
// tests only read.
class MptCoreReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const zolt_test::PeerFile out("mpt_core_reference");
        const zolt_test::PeerResult run =
            zolt_test::RunPeer({zolt_test::TestSourceDir() + "/mpt_core_reference.py", {out.Path()}});
        // The failure text is stored here and asserted in SetUp, so that it is reported by the
        // tests themselves. The peer has to finish before the file is read.
        sPeerFailure = run.Ok() ? "" : run.Failure();
        std::string data = out.Read();
        sRecords = new std::map<std::string, Record>();
        sParsed = RecordReader(std::move(data)).ReadAll(*sRecords);
    }
    static void TearDownTestSuite() {
        delete sRecords;
        sRecords = nullptr;
    }
    // A failed ASSERT here keeps the test body from running. The peer's failure is checked before
    // the parse result, as a failed run would also leave a file that does not parse. The last
    // check lets Shapes() index numbers[0].
    void SetUp() override {
        ASSERT_EQ("", sPeerFailure);
        ASSERT_TRUE(sParsed);
        ASSERT_EQ(1u, Get("shapes").numbers.size());
    }

    static const Record& Get(const std::string& name) {
        // Static so that the reference returned for an unknown name stays valid after the call;
        // the test is already marked as failed by then.
        static const Record missing;
        auto it = sRecords->find(name);
        EXPECT_NE(sRecords->end(), it) << name;
        return it == sRecords->end() ? missing : it->second;
    }
    static int Shapes() { return static_cast<int>(Get("shapes").numbers[0]); }

    static std::string sPeerFailure;
    static bool sParsed;
    static std::map<std::string, Record>* sRecords;
};

std::string MptCoreReference::sPeerFailure;
bool MptCoreReference::sParsed = false;
std::map<std::string, Record>* MptCoreReference::sRecords = nullptr;
} // namespace

TEST_F(MptCoreReference, MtiOutputsAndStates) {
    for (int s = 0; s < Shapes(); ++s) {
        const std::string prefix = "shape" + std::to_string(s) + "/";
        const std::vector<double>& geometry = Get(prefix + "geometry").numbers;
        const int rows = int(geometry[0]), cols = int(geometry[1]);
        // The first two filters share alpha and beta and differ in kind; the third keeps kind 1
        // with other coefficients.
        const struct {
            int kind;
            double alpha, beta;
            const char* name;
        } filters[] = {{0, 0.95, 0.9, "mti0_0.95_0.9/"}, {1, 0.95, 0.9, "mti1_0.95_0.9/"}, {1, 0.5, 0.75, "mti1_0.5_0.75/"}};
        for (const auto& f : filters) {
            std::vector<CComplexMat> a(8), m(8);
            for (CComplexMat& x : m) x.Init(rows, cols);
            // Created once per filter, outside the frame loop, so what one frame leaves in the
            // states feeds the next. The comparison after the third frame therefore covers the
            // carried state as well as the outputs.
            CComplexMat s0(8, cols, 1), s1(8, cols, 1), s2(8, cols, 1);
            for (int frame = 0; frame < 3; ++frame) {
                FillMtiFrame(a, rows, cols, frame);
                ApplyMTIFilter(a.data(), rows, f.kind, f.alpha, f.beta, s0, s1, s2, m.data());
            }
            const std::string name = prefix + f.name;
            EXPECT_TRUE(SameMap(Get(name + "M0").matrix, m[0])) << name;
            EXPECT_TRUE(SameMap(Get(name + "M7").matrix, m[7])) << name;
            EXPECT_TRUE(SameMap(Get(name + "state0").matrix, s0)) << name;
            EXPECT_TRUE(SameMap(Get(name + "state1").matrix, s1)) << name;
            EXPECT_TRUE(SameMap(Get(name + "state2").matrix, s2)) << name;
        }
    }
}

// The stages are chained: our own peaks go into the range-angle map, and that map into the
// smoothing. One wrong peak can thus fail P and Q too, so look at the first mismatch of a case.
TEST_F(MptCoreReference, PeaksRangeAngleMapsAndSmoothing) {
    CCalc8ChannelPhase calc;
    calc.Init();
    for (int s = 0; s < Shapes(); ++s) {
        const std::string prefix = "shape" + std::to_string(s) + "/";
        const std::vector<double>& geometry = Get(prefix + "geometry").numbers;
        const int cols = int(geometry[1]), h = int(geometry[2]);
        EXPECT_EQ(h, RangeAngleMapHalfWidth(cols));
        const CComplexMat& magnitude = Get(prefix + "magnitude").matrix;
        std::vector<CComplexMat> x;
        for (int j = 0; j < 8; ++j) x.push_back(Get(prefix + "X" + std::to_string(j)).matrix);
        const std::vector<uint8_t>& mask = Get(prefix + "mask").bytes;
        // The mask is passed on as a bare pointer, so its length has to be proved here: one byte
        // per cell, 15 for cols 3 and h 2.
        ASSERT_EQ(size_t(cols) * (2 * h + 1), mask.size());
        for (int i = 0; i < 3; ++i) {
            const std::string name = prefix + "case" + std::to_string(i) + "/";
            const std::vector<double>& params = Get(name + "params").numbers;
            const int rate = int(params[0]), gateMin = int(params[2]), gateMax = int(params[3]);
            const double pfa = params[1];
            CPtrListCtrl peaks;
            DetectRangeDopplerPeaks(magnitude, gateMin, gateMax, rate, pfa, &peaks);
            EXPECT_EQ(Get(name + "peaks").cells, Cells(peaks)) << name;

            CComplexMat p(cols, 2 * h + 1), q;
            // From -h to h + 1 are 2h + 1 steps, as many as p has columns. A zero in params[4]
            // runs the case without a mask.
            BuildRangeAngleMap(calc, &peaks, rate, 0.125, x.data(), -h, h + 1, cols, params[4] != 0 ? mask.data() : nullptr, p);
            EXPECT_TRUE(SameMap(Get(name + "P").matrix, p)) << name;
            SmoothMap3x3(p, q);
            EXPECT_TRUE(SameMap(Get(name + "Q").matrix, q)) << name;
        }
    }
}

TEST_F(MptCoreReference, NormalisedEnergiesCfarMasksAndClusters) {
    for (int s = 0; s < Shapes(); ++s) {
        const std::string prefix = "shape" + std::to_string(s) + "/";
        const CComplexMat& z = Get(prefix + "Z").matrix;
        CComplexMat energy;
        NormalizeMapEnergy(z, energy);
        EXPECT_TRUE(SameMap(Get(prefix + "E").matrix, energy)) << prefix;
        for (int i = 0; i < 3; ++i) {
            const std::string name = prefix + "case" + std::to_string(i) + "/";
            CComplexMat d;
            // Detection starts from Z again, not from the energy map above, and our own mask then
            // goes to the clustering.
            NormalizeAndDetect(z, Get(name + "params").numbers[1], d);
            EXPECT_TRUE(SameMap(Get(name + "D").matrix, d)) << name;
            CPtrListCtrl clusters;
            ClusterCells(d, &clusters);
            EXPECT_EQ(Get(name + "clusters").cells, Cells(clusters)) << name;
        }
        const std::vector<double>& geometry = Get(prefix + "geometry").numbers;
        CPtrListCtrl clusters;
        // Clusters a mask supplied by the peer, so this result does not depend on our detection.
        ClusterCells(MaskOf(Get(prefix + "halfmask").bytes, int(geometry[0]), int(geometry[1])), &clusters);
        EXPECT_EQ(Get(prefix + "halfmask_clusters").cells, Cells(clusters)) << prefix;
    }
}
