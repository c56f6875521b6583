/*
 * Collects the CFAR detections as flags first, then rebuilds D as zeros and sets a 1 where a flag
 * and the energy floor agree.
 */
#include "dataprocess/algorithms/CFAR2D.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "dataprocess/algorithms/MptCaCfar.h"

namespace {
constexpr double kMinimumEnergyDb = 2.0;
} // namespace

void CFAR2D(const CComplexMat& E, double pfa, CComplexMat& D) {
    std::vector<uint8_t> detected;
    MptCaCfarDetect(E, MptCaCfarScale(pfa), INT_MIN, INT_MAX, detected);
    if (E.nRows <= 0 || E.nCols <= 0) {
        D.Free();
        return;
    }
    const tagComplex* cells = E.buffer.GetArray();
    // D may be E: then every energy is read before D is cleared.
    if (D.buffer.GetArray() == cells) {
        for (size_t k = 0; k < detected.size(); ++k)
            if (detected[k] && !(cells[k].re > kMinimumEnergyDb)) detected[k] = 0;
        // The floor is already applied to the flags, and Init is about to overwrite these
        // energies; null tells the last loop not to compare again.
        cells = nullptr;
    }
    D.Init(E.nRows, E.nCols, 1, 0.0, 0.0);
    tagComplex* out = D.buffer.GetArray();
    for (size_t k = 0; k < detected.size(); ++k)
        if (detected[k] && (cells == nullptr || cells[k].re > kMinimumEnergyDb)) out[k].re = 1.0;
}
