#include "dataprocess/parameter/RadarGainTable.h"

#include <cfloat>
#include <cmath>

#include "dataprocess/parameter/RadarChipTables_internal.h"

namespace {

// The first row of the smallest distance; a NaN x never beats DBL_MAX, so it gives row 0.
template <typename Row, typename Value>
int NearestRow(const Row* rows, int count, Value value, double x) {
    int best = 0;
    double bestDistance = DBL_MAX;
    for (int i = 0; i < count; ++i) {
        const double distance = std::fabs(value(rows[i]) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

double TxPower(const tagTXGAINCONFIG& row) { return row.POutdBm; }
double RxGain(const tagRXGAINCONFIG& row) { return row.GaindB; }

}  // namespace

int GetTxGainConfigCount(int chipType) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    return tables ? tables->txCount : 0;
}

const tagTXGAINCONFIG* GetTxGainConfig(int chipType, int row) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return nullptr;
    if (row < 0 || row >= tables->txCount) row = 0;
    return &tables->txRows[row];
}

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

const tagRXGAINCONFIG* GetRxGainConfig(int chipType, int row) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return nullptr;
    if (row < 0 || row >= tables->rxCount) row = 0;
    return &tables->rxRows[row];
}

int GetMatchRxGainConfigIndexByGain(int chipType, double GaindB) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    if (!tables) return 0;
    return NearestRow(tables->rxRows, tables->rxCount, RxGain, GaindB);
}

double GetDefaultRxGainGaindB(int chipType) {
    const tagRADARGAINTABLES* tables = RadarChipTables_GetGainTables(chipType);
    return tables ? tables->rxDefaultGaindB : 0.0;
}

double GetAntennaIsolation(int chipType, double POutdBm, double GaindB) {
    if (chipType < 0 || chipType > 3) return 0.0;
    const tagTXGAINCONFIG* tx = GetTxGainConfig(chipType, GetMatchTxGainConfigIndexByPOut(chipType, POutdBm));
    const tagRXGAINCONFIG* rx = GetRxGainConfig(chipType, GetMatchRxGainConfigIndexByGain(chipType, GaindB));
    return tx->POutdBm - rx->isolationTerm + 2.0;
}
