/*
 * Looks up transmit and receive gain rows per chip type, finds the row nearest to a wanted power
 * or gain, and derives an antenna isolation figure from the two. Lookups start from
 * RadarChipTables_GetGainTables, whose null result marks a chip type without tables. Library code
 * reads the constant rows through the RadarGainTable functions, while the Get...Config functions
 * hand out rows of a separate writable copy.
 */
#include "dataprocess/parameter/RadarGainTable.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "dataprocess/parameter/RadarChipTables_internal.h"
#include "dataprocess/parameter/RadarGainTable_internal.h"

namespace {

// The first row of the smallest distance; a NaN x never beats DBL_MAX, so it gives row 0.
template <typename Row, typename Value>
int NearestRow(const Row* rows, int count, Value value, double x) {
    int best = 0;
    double bestDistance = DBL_MAX;
    for (int i = 0; i < count; ++i) {
        const double distance = std::fabs(value(rows[i]) - x);
        // The strict comparison keeps the earlier row on a tie: for rows of 10 and 12, an x of 11
        // is 1 away from both and gives row 0. An infinite x also gives row 0, since its distance
        // is not below DBL_MAX.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

double TxPower(const tagTXGAINCONFIG& row) { return row.POutdBm; }
double RxGain(const tagRXGAINCONFIG& row) { return row.GaindB; }

// The rows handed to callers are writable: they are one copy of the tables, made on first use,
// so what a caller writes never reaches the library's own lookups and registers.
struct GainTableCopy {
    // The outer index is the chip type and the inner one the row.
    std::vector<std::vector<tagTXGAINCONFIG>> tx;
    std::vector<std::vector<tagRXGAINCONFIG>> rx;
};

GainTableCopy& CallerCopy() {
    // Initialisation of a local static runs once, even if several threads arrive together. The
    // vectors are not resized afterwards, so row pointers stay valid, and what one caller writes
    // is seen by the others.
    static GainTableCopy copy = [] {
        GainTableCopy made;
        // Stops at the first chip type without tables, so types that have them must be numbered
        // from 0 without a gap; the getters index the copy directly by chip type.
        for (int chipType = 0;; ++chipType) {
            const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
            if (!tables) break;
            made.tx.emplace_back(tables->txRows, tables->txRows + tables->txCount);
            made.rx.emplace_back(tables->rxRows, tables->rxRows + tables->rxCount);
        }
        return made;
    }();
    return copy;
}

}  // namespace

int GetTxGainConfigCount(int chipType) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    return tables ? tables->txCount : 0;
}

// A row outside the table becomes row 0 instead of failing, so null means only that the chip type
// has no tables.
const tagTXGAINCONFIG* RadarGainTable_TxRow(int chipType, int row) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return nullptr;
    if (row < 0 || row >= tables->txCount) row = 0;
    return &tables->txRows[row];
}

// The row is checked against the library's table, which has the same count as the copy made from
// it. Edits to the returned row do not affect the nearest-row searches.
tagTXGAINCONFIG* GetTxGainConfig(int chipType, int row) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return nullptr;
    if (row < 0 || row >= tables->txCount) row = 0;
    return &CallerCopy().tx[static_cast<size_t>(chipType)][static_cast<size_t>(row)];
}

// Returns 0 for a chip type without tables, the same as for a match on the first row;
// GetTxGainConfigCount tells the two apart.
int GetMatchTxGainConfigIndexByPOut(int chipType, double POutdBm) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return 0;
    return NearestRow(tables->txRows, tables->txCount, TxPower, POutdBm);
}

double GetDefaultTxGainPOutdBm(int chipType) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    return tables ? tables->txDefaultPOutdBm : 0.0;
}

int GetRxGainConfigCount(int chipType) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    return tables ? tables->rxCount : 0;
}

const tagRXGAINCONFIG* RadarGainTable_RxRow(int chipType, int row) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return nullptr;
    if (row < 0 || row >= tables->rxCount) row = 0;
    return &tables->rxRows[row];
}

tagRXGAINCONFIG* GetRxGainConfig(int chipType, int row) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return nullptr;
    if (row < 0 || row >= tables->rxCount) row = 0;
    return &CallerCopy().rx[static_cast<size_t>(chipType)][static_cast<size_t>(row)];
}

int GetMatchRxGainConfigIndexByGain(int chipType, double GaindB) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return 0;
    return NearestRow(tables->rxRows, tables->rxCount, RxGain, GaindB);
}

// The default is stored beside the rows, not as a row index; GetMatchRxGainConfigIndexByGain turns
// it into one.
double GetDefaultRxGainGaindB(int chipType) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    return tables ? tables->rxDefaultGaindB : 0.0;
}

double GetAntennaIsolation(int chipType, double POutdBm, double GaindB) {
    // The rows below are dereferenced directly, which relies on chip types 0 to 3 having tables.
    if (chipType < 0 || chipType > 3) return 0.0;
    const tagTXGAINCONFIG* tx = RadarGainTable_TxRow(chipType, GetMatchTxGainConfigIndexByPOut(chipType, POutdBm));
    const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(chipType, GetMatchRxGainConfigIndexByGain(chipType, GaindB));
    // Uses the values of the matched rows, not the requested ones. A transmit row of 10 dBm with a
    // receive isolationTerm of -30 gives 10 + 30 + 2 = 42.
    return tx->POutdBm - rx->isolationTerm + 2.0;
}
