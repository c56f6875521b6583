/*
 * Turns per-channel complex maps of Doppler rows and range columns into dB, angle and top-view
 * maps. The enabled-receiver mask is needed first, because the later steps test channels against
 * it. RadarEnergyMaps then fills the dB maps that RadarAngleMap averages for its channel pair, and
 * RadarProjectXY moves the resulting energy and angle cells onto a Cartesian grid, which a byte
 * mask such as BuildDetectBoundMask makes can restrict. Nothing is kept between calls: the caller
 * owns the matrices and gives them their shapes beforehand.
 */
#include "dataprocess/algorithms/RadarEnergyMaps_internal.h"

#include <algorithm>
#include <cmath>

#include "common/base/PointInPolygon.h"
#include "dataprocess/parameter/RadarChannelCount.h"

namespace {
constexpr int kMaskBits = 32;
constexpr int kMaxChips = 4;  // RxChannelBit holds this many entries
constexpr double kAngleEpsilon = 1e-16;
constexpr int kMinSmooth = 3;
constexpr int kMaxSmooth = 10;

bool SameShape(const CComplexMat& a, const CComplexMat& b) { return a.nRows == b.nRows && a.nCols == b.nCols; }
}  // namespace

// The receiver pattern repeats for each transmitter, shifted by rxCount: with 4 receivers,
// transmitter 1 and receiver 2 set bit 6. Channels 32 apart share a bit, which is set as soon as
// one of them is enabled.
uint32_t RadarEnabledChannelMask(const tagRADARPARAMETER& p, int txCount, int rxCount) {
    const int perChip = RadarParameter_GetRxChannelCountPerChip(&p);
    // Receivers of chips past the fourth have no RxChannelBit entry: they stay disabled.
    const int chips = std::clamp(p.chipConfigInfo.chipCount, 1, kMaxChips);
    uint32_t mask = 0;
    for (int t = 0; t < txCount; ++t)
        for (int j = 0; j < rxCount; ++j) {
            const int chip = j / perChip;
            if (chip >= chips) continue;
            // The remainder is the receiver's number within its chip: with 4 receivers per chip, j
            // = 6 reads bit 2 of chip 1.
            if ((p.chipConfigInfo.RxChannelBit[chip] >> (j % perChip)) & 1) mask |= 1u << ((t * rxCount + j) % kMaskBits);
        }
    return mask;
}

// A negative channel must be rejected before the shift, since % keeps its sign and a negative
// shift count is undefined.
bool RadarChannelEnabled(uint32_t mask, int channel, int channelCount) {
    return channel >= 0 && channel < channelCount && ((mask >> (channel % kMaskBits)) & 1u) != 0;
}

// Maps of disabled channels are not written and keep what they held. The cell count comes from
// maxMap, so the other matrices must hold at least as many cells.
void RadarEnergyMaps(const CComplexMat* channels, int count, uint32_t mask, CComplexMat* dbMaps, CComplexMat& maxMap,
                     CComplexMat& meanMap) {
    maxMap.ZeroValue();
    meanMap.ZeroValue();
    const size_t cells = static_cast<size_t>(maxMap.Size());
    tagComplex* maxCells = maxMap.buffer.GetArray();
    tagComplex* meanCells = meanMap.buffer.GetArray();
    int enabled = 0;
    for (int k = 0; k < count; ++k) {
        if (!RadarChannelEnabled(mask, k, count)) continue;
        ++enabled;
        const tagComplex* in = channels[k].buffer.GetArray();
        tagComplex* db = dbMaps[k].buffer.GetArray();
        for (size_t c = 0; c < cells; ++c) {
            const double p = in[c].re * in[c].re + in[c].im * in[c].im;
            // Stopping at 0 dB keeps log10 away from 0 and makes the zeroed maxMap a valid start
            // for the maximum. Example: 3 + 4i has power 25, about 13.98 dB.
            const double t = p > 1.0 ? 10.0 * std::log10(p) : 0.0;
            db[c].re = t;
            maxCells[c].re = std::max(maxCells[c].re, t);
            meanCells[c].re += t;
        }
    }
    if (enabled > 0) meanMap.DivValue(enabled, enabled);
}

void RadarAngleMap(const CComplexMat* channels, int count, uint32_t mask, const CComplexMat* dbMaps, double minEnergy,
                   const int horzAngleRx[2], CComplexMat& energyMap, CComplexMat& angleMap) {
    // The first channel falls back to 0, the second to 1 and then to 0. If both end up the same,
    // the product below is real and every angle is 0.
    const int a = horzAngleRx[0] > 0 && RadarChannelEnabled(mask, horzAngleRx[0], count) ? horzAngleRx[0] : 0;
    int b = 0;
    if (count > 1) {
        if (horzAngleRx[1] >= 0 && RadarChannelEnabled(mask, horzAngleRx[1], count))
            b = horzAngleRx[1];
        else if (RadarChannelEnabled(mask, 1, count))
            b = 1;
    }
    const size_t cells = static_cast<size_t>(energyMap.Size());
    const tagComplex* xa = channels[a].buffer.GetArray();
    const tagComplex* xb = channels[b].buffer.GetArray();
    const tagComplex* dbA = dbMaps[a].buffer.GetArray();
    const tagComplex* dbB = dbMaps[b].buffer.GetArray();
    tagComplex* energy = energyMap.buffer.GetArray();
    tagComplex* angle = angleMap.buffer.GetArray();
    for (size_t c = 0; c < cells; ++c) {
        const double m = (dbA[c].re + dbB[c].re) / 2.0;
        // A cell exactly at minEnergy is cleared too, as is one whose mean is NaN.
        if (m > minEnergy) {
            // xA times the conjugate of xB
            const double re = xa[c].re * xb[c].re + xa[c].im * xb[c].im;
            const double im = xa[c].im * xb[c].re - xa[c].re * xb[c].im;
            energy[c] = tagComplex{m, 0.0};
            // Both parts must exceed the epsilon, so a vanishing imaginary part gives 0 even where
            // the real part is negative and atan2 would give pi.
            angle[c] = tagComplex{
                std::fabs(re) > kAngleEpsilon && std::fabs(im) > kAngleEpsilon ? std::atan2(im, re) : 0.0, 0.0};
        } else {
            energy[c] = tagComplex{0.0, 0.0};
            angle[c] = tagComplex{0.0, 0.0};
        }
    }
}

void RadarProjectXY(const CComplexMat& energyMap, const CComplexMat& angleMap, int gateMin, int gateMax,
                    double minEnergy, const std::vector<uint8_t>& mask, CComplexMat& xy) {
    const int columns = energyMap.nCols;
    if (!SameShape(energyMap, angleMap) || xy.nRows != columns || xy.nCols != 2 * columns || columns <= 0) return;
    // A mask of any other size is ignored, just like an empty one.
    const bool masked = mask.size() == static_cast<size_t>(columns) * static_cast<size_t>(2 * columns);
    xy.ZeroValue();
    // A gate range wholly past the map collapses onto the last column instead of selecting
    // nothing; a reversed range inside the map selects no cell.
    const int g0 = std::clamp(gateMin, 0, columns - 1);
    const int g1 = std::clamp(gateMax, 0, columns - 1);
    const tagComplex* energy = energyMap.buffer.GetArray();
    const tagComplex* angle = angleMap.buffer.GetArray();
    tagComplex* cells = xy.buffer.GetArray();
    for (int r = 0; r < energyMap.nRows; ++r)
        for (int l = g0; l <= g1; ++l) {
            const size_t at = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(l);
            const double m = energy[at].re;
            if (m < minEnergy) continue;
            const double v = angle[at].re;
            // Rounded in double and clamped before the cast: a NaN angle lands on the edge.
            const double forward = std::round(l * std::cos(v));
            // The boresight sits at column C. With C = 128, l = 100 and an angle of 30 degrees,
            // the cell lands in row 87, column 178.
            const double lateral = columns + std::round(l * std::sin(v));
            const int y = forward >= 0.0 ? static_cast<int>(std::min<double>(forward, columns - 1)) : 0;
            const int x = lateral >= 0.0 ? static_cast<int>(std::min<double>(lateral, 2 * columns - 1)) : 0;
            const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(2 * columns) + static_cast<size_t>(x);
            if (masked && mask[cell] == 0) continue;
            // Several polar cells can land on one target cell. The strict comparison lets the
            // lower Doppler row win a tie, and against the zeroed map it drops energies of 0 or
            // less and NaN.
            if (m > cells[cell].re) cells[cell] = tagComplex{m, static_cast<double>(r)};
        }
}

// Example: radius 2 with cell size 0.25 gives 4, while radius 10 gives 20 and is cut to 10.
int RadarEnergySmoothSize(double radius, double cellSize) {
    const double s = radius / (2.0 * cellSize);
    if (!(s >= kMinSmooth)) return kMinSmooth;  // NaN too
    // The limit comes before the cast, so an infinite quotient from a zero cell size gives 10
    // instead of an undefined conversion.
    return static_cast<int>(std::min(s, static_cast<double>(kMaxSmooth)));
}

void BuildDetectBoundMask(const POINT* points, int count, int rows, int columns, int lateralOffset,
                          std::vector<uint8_t>& mask) {
    // Clearing first means an early return leaves the empty mask that RadarProjectXY takes as
    // fully open.
    mask.clear();
    if (points == nullptr || count <= 2 || rows <= 0 || columns <= 0) return;
    std::vector<POINT> polygon(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        polygon[static_cast<size_t>(i)].x = std::clamp(points[i].x, 0, rows);
        // The sum is formed in 64 bits so that a large offset cannot overflow before the clamp.
        // Example: lateral -200 with offset 128 gives -72, which becomes 0.
        polygon[static_cast<size_t>(i)].y = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(points[i].y) + lateralOffset, 0, columns));
    }
    mask.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 1);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            if (IsPointInPolygonSides(i, j, polygon.data(), count) < 0)
                mask[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)] = 0;
}
