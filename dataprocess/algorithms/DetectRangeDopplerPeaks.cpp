/*
 * Turns the CFAR decisions of a range-Doppler map into a short list of packed peaks. Detected
 * cells are gathered row by row into one bucket per range column, moved to a finer column when a
 * rate above 1 asks for it, and summed for a mean. Each bucket is then sorted by value, and its
 * first entries are listed if they exceed the mean. The mean covers the whole gate, so listing
 * waits until the scan is over.
 */
#include "dataprocess/algorithms/DetectRangeDopplerPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "dataprocess/algorithms/MptCaCfar.h"
#include "dataprocess/algorithms/MptPackedCell.h"

namespace {
constexpr int kPeaksPerColumn = 5;

struct RangeDopplerPeak {
    int32_t row;
    int32_t column;
    double value;
};

// Column of the parabola's vertex through the cell and its two range neighbours, in 1/rate bins;
// false when the cell is not a strict maximum along the range or the column leaves 32 bits.
bool RefineColumn(double left, double value, double right, int column, int rate, int32_t& refined) {
    // A strict maximum makes the denominator below negative, so it cannot be zero; a NaN fails the
    // test too.
    if (!(value > left && value > right)) return false;
    // With 2, 4, 3 around column 10 and a rate of 4, the vertex is 10 + 0.5 * (-1) / (-3) = 10.17
    // and the refined column 41.
    const double vertex = column + 0.5 * (left - right) / (left - 2 * value + right);
    const double scaled = std::round(rate * vertex);
    // Written as a negation so that NaN is rejected along with values too large for the cast.
    if (!(std::fabs(scaled) < 2147483648.0)) return false;
    refined = static_cast<int32_t>(scaled);
    return true;
}
} // namespace

void DetectRangeDopplerPeaks(const CComplexMat& map, int rangeGateMin, int rangeGateMax, int interpolationRate,
                             double threshold, CPtrCtrl* peaks) {
    if (peaks == nullptr) return;
    peaks->DeleteAll();
    const int rate = std::max(1, interpolationRate);
    std::vector<uint8_t> detected;
    MptCaCfarDetect(map, MptCaCfarScale(threshold), rangeGateMin, rangeGateMax, detected);
    if (detected.empty()) return;

    const int rows = map.nRows, cols = map.nCols;
    const tagComplex* cells = map.buffer.GetArray();
    // One list per range column; only columns the search can reach get one.
    const int firstColumn = std::max(kMptCfarHalfWindow, rangeGateMin);
    const int lastColumn = std::min(cols - 1 - kMptCfarHalfWindow, rangeGateMax);
    if (firstColumn > lastColumn) return;
    std::vector<std::vector<RangeDopplerPeak>> byColumn(static_cast<size_t>(lastColumn - firstColumn + 1));
    double sum = 0.0;
    int count = 0;
    for (int i = kMptCfarHalfWindow; i < rows - kMptCfarHalfWindow; ++i) {
        const tagComplex* line = cells + static_cast<ptrdiff_t>(i) * cols;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            if (!detected[static_cast<size_t>(i) * cols + c]) continue;
            const double value = line[c].re;
            int32_t column = c;
            // The four-cell border keeps c - 1 and c + 1 inside the row. A dropped cell also stays
            // out of the mean.
            if (rate != 1 && !RefineColumn(line[c - 1].re, value, line[c + 1].re, c, rate, column)) continue;
            byColumn[c - firstColumn].push_back(RangeDopplerPeak{i, column, value});
            sum += value;
            ++count;
        }
    }
    const double mean = count > 0 ? sum / count : 0.0;

    std::unordered_set<const void*> listed;
    for (std::vector<RangeDopplerPeak>& column : byColumn) {
        // Equal values keep their row order.
        std::stable_sort(column.begin(), column.end(),
                         [](const RangeDopplerPeak& a, const RangeDopplerPeak& b) { return a.value > b.value; });
        const size_t n = std::min(column.size(), static_cast<size_t>(kPeaksPerColumn));
        for (size_t k = 0; k < n; ++k) {
            // Strictly above: of the values 10, 20 and 30 only 30 is listed, and a lone detection
            // equals the mean and is not.
            if (!(column[k].value > mean)) continue;
            const void* packed = PackMptCell(column[k].row, column[k].column);
            if (listed.insert(packed).second) peaks->AddData(packed);
        }
    }
}
