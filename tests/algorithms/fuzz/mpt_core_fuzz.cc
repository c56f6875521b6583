// Random shapes, gates, interpolation rates, false-alarm probabilities and map values through
// every step of the MPT detection core: no read outside a map, CA-CFAR decisions equal to the
// direct 56-cell sums, peaks and clusters inside their maps, masks of 0 and 1 only.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "common/base/CPtrListCtrl.h"
#include "dataprocess/algorithms/ApplyMTIFilter.h"
#include "dataprocess/algorithms/BuildRangeAngleMap_internal.h"
#include "dataprocess/algorithms/CFAR2D.h"
#include "dataprocess/algorithms/ClusterCells.h"
#include "dataprocess/algorithms/DetectRangeDopplerPeaks.h"
#include "dataprocess/algorithms/MptCaCfar.h"
#include "dataprocess/algorithms/MptPackedCell.h"
#include "dataprocess/algorithms/NormalizeAndDetect.h"
#include "dataprocess/algorithms/SmoothMap3x3.h"

namespace {
// Turns the fuzz bytes into shapes, probabilities and map cells. After the last byte it yields
// zeros, so every later draw still has a defined value.
class Input {
public:
    Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
    int Signed() { return static_cast<int8_t>(Byte()); }
    double Pfa() {
        static const double table[] = {0.02, 0.01, 0.1, 0.05, 1.0, 0.0, -0.5, std::nan(""), 1e-300, 0.999, 2.0,
                                       std::numeric_limits<double>::infinity()};
        return table[Byte() % (sizeof table / sizeof table[0])];
    }
    // Mostly small positive values, sometimes zero, huge, negative or not finite.
    double Value() {
        const uint8_t b = Byte();
        // The top three bits choose the kind of value and the low bits its size. Byte 100 has top
        // bits 3 and low six bits 36, giving 1.0 + 36 * 0.75 = 28.0; bytes 32 to 63 give 0 down to
        // -31.
        switch (b >> 5) {
        case 0: return 0.0;
        case 1: return -(b & 31);
        case 6: {
            static const double odd[] = {std::numeric_limits<double>::infinity(), std::nan(""), 1e300, 1e-300,
                                         -std::numeric_limits<double>::infinity(), 4.0519034, 1e16, 2.0};
            return odd[b & 7];
        }
        default: return 1.0 + (b & 63) * 0.75;
        }
    }
    CComplexMat Map(int rows, int cols) {
        CComplexMat m;
        // With no rows or no columns the matrix stays as constructed, which is how the empty-map
        // case reaches the detectors.
        if (rows > 0 && cols > 0) m.Init(rows, cols, 1);
        for (int k = 0; k < m.Size(); ++k) {
            const double re = Value();
            // Only every fourth cell draws an imaginary part; the others are purely real.
            m.buffer.GetArray()[k] = tagComplex{re, (k & 3) == 0 ? Value() : 0.0};
        }
        return m;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

// Compares each decision of the detector with one worked out from the cell's own direct sum,
// border cells included.
void CheckCfar(const CComplexMat& map, double pfa) {
    const double scale = MptCaCfarScale(pfa);
    std::vector<uint8_t> detected;
    // The gate is far wider than the largest map built here, 39 by 47, so it leaves out no cell.
    MptCaCfarDetect(map, scale, -1000, 1000, detected);
    for (int r = 0; r < map.nRows; ++r)
        for (int c = 0; c < map.nCols; ++c) {
            bool expected = false;
            // Cells within four of an edge must come out as 0, so a map with fewer than nine rows
            // or columns has no detections at all. A NaN on either side of the comparison also
            // means no detection.
            if (r >= 4 && c >= 4 && r < map.nRows - 4 && c < map.nCols - 4)
                expected = map.GetOneValue(r, c).re > scale * MptCaCfarDirectSum(map.buffer.GetArray(), map.nCols, r, c) / 56;
            Check(detected[static_cast<size_t>(r) * map.nCols + c] == (expected ? 1 : 0));
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const int rows = in.Byte() % 40, cols = in.Byte() % 48;
    const int gateMin = in.Signed(), gateMax = in.Signed();
    // The remainder keeps its sign, so rates run from -8 to 8; those below 1 must act like 1, as
    // effectiveRate assumes.
    const int rate = in.Signed() % 9;
    const double pfa = in.Pfa();
    CComplexMat map = in.Map(rows, cols);

    CheckCfar(map, pfa);

    CPtrListCtrl peaks;
    DetectRangeDopplerPeaks(map, gateMin, gateMax, rate, pfa, &peaks);
    const int effectiveRate = rate < 1 ? 1 : rate;
    for (int k = 0; k < peaks.GetCount(); ++k) {
        const int r = MptCellRow(peaks.GetAt(k)), c = MptCellColumn(peaks.GetAt(k));
        Check(r >= 4 && r < rows - 4);
        // Columns are counted on the interpolated grid. With rate 3 and 20 columns the allowed
        // range is 9 to 48: one coarse step below the first inner column, up to the scaled right
        // margin.
        Check(c >= effectiveRate * 4 - effectiveRate && c <= effectiveRate * (cols - 4));
    }

    // Channels: the map's shape, or one of them shorter.
    std::vector<CComplexMat> x;
    for (int j = 0; j < 8; ++j) x.push_back(in.Map(j == 3 ? rows / 2 : rows, cols));
    // These added peaks can lie far outside the channels, on the negative side too, so the map
    // builder has to cope with cells that the detector would not report.
    for (int k = 0; k < 4; ++k) peaks.AddData(PackMptCell(in.Signed() * 3, in.Signed() * 5));
    const int w = 1 + in.Byte() % 48, h = RangeAngleMapHalfWidth(w);
    // One mask byte for each cell of p: w rows by the 2h + 1 columns from -h to h. The upper limit
    // passed below is h + 1 because it is exclusive.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * (2 * h + 1));
    for (uint8_t& m : mask) m = in.Byte() & 1;
    CCalc8ChannelPhase calc;
    calc.Init();
    CComplexMat p(w, 2 * h + 1);
    BuildRangeAngleMap(calc, &peaks, rate, 0.1, x.data(), -h, h + 1, w, (gateMin & 1) ? mask.data() : nullptr, p);
    CComplexMat q;
    SmoothMap3x3(p, q);
    Check(q.nRows == p.nRows && q.nCols == p.nCols);

    CComplexMat d;
    NormalizeAndDetect(map, pfa, d);
    // The result is empty whenever the map is: 5 rows by 0 columns must give 0 rows, not 5.
    Check(d.nRows == (map.Size() > 0 ? rows : 0));
    for (int k = 0; k < d.Size(); ++k) Check(d.buffer.GetArray()[k].re == 0.0 || d.buffer.GetArray()[k].re == 1.0);
    // Run for its memory accesses alone. d still holds the previous mask, so the output arrives
    // already filled.
    CFAR2D(map, pfa, d);

    // Clusters of the map's own non-zero cells.
    CPtrListCtrl clusters;
    ClusterCells(map, &clusters);
    // Allows one cluster per four cells at most, so a 3 by 5 map may report up to three.
    Check(clusters.GetCount() <= map.Size() / 4);
    for (int k = 0; k < clusters.GetCount(); ++k) {
        const int r = MptCellRow(clusters.GetAt(k)), c = MptCellColumn(clusters.GetAt(k));
        Check(r >= 0 && r < rows && c >= 0 && c < cols);
    }

    // s0 may have fewer rows and s1 fewer or more columns than the channels, so the filter meets
    // states that do not fit its input.
    CComplexMat s0(in.Byte() % 10, cols, 1), s1(8, in.Byte() % 50, 1), s2(8, cols, 1);
    // Fewer, all or more chirp rows than the channels hold.
    const int chirpRows = in.Byte() % (rows + 2);
    // Input and output are the same matrices. This overwrites the channels, so it has to follow
    // the range-angle map that reads them.
    ApplyMTIFilter(x.data(), chirpRows, in.Byte() & 1, 0.9, 0.8, s0, s1, s2, x.data());
    return 0;
}
