#pragma once
// Tx power and Rx gain settings of each chip family as the register codes the chip understands.
// Returned rows stay valid for the library's whole life. They are the callers' copy of the
// tables: writing one changes what later calls return, never the library's own lookups.
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// Codes a row can hold; a family uses the first n (Tx: 2, 4, 2, 5 and Rx: 5, 2, 2, 1 for chip
// types 0, 1-3, 4, 5-6) and the rest are 0.
constexpr int RADAR_GAIN_CODE_COUNT = 5;

struct tagTXGAINCONFIG {
    double POutdBm;
    uint32_t code[RADAR_GAIN_CODE_COUNT];
};

struct tagRXGAINCONFIG {
    double GaindB;
    double secondValue;
    double isolationTerm;  // enters GetAntennaIsolation
    uint32_t code[RADAR_GAIN_CODE_COUNT];
};

// Chip types are eRADAR_CHIP_TYPE values. Chip types 0 to 6 have tables (5 and 6 share theirs);
// any other chip type, negative ones included, has none: count 0, row null, default 0.0.
ZOLT_DATAPROCESS_API int GetTxGainConfigCount(int chipType);
// Any row outside 0 .. count - 1 gives row 0. Null for a chip type without a table: check it.
ZOLT_DATAPROCESS_API tagTXGAINCONFIG* GetTxGainConfig(int chipType, int row);
// The row whose power is nearest; the earlier row on a tie. 0 without a table.
ZOLT_DATAPROCESS_API int GetMatchTxGainConfigIndexByPOut(int chipType, double POutdBm);
ZOLT_DATAPROCESS_API double GetDefaultTxGainPOutdBm(int chipType);

ZOLT_DATAPROCESS_API int GetRxGainConfigCount(int chipType);
// Any row outside 0 .. count - 1 gives row 0. Null for a chip type without a table: check it.
ZOLT_DATAPROCESS_API tagRXGAINCONFIG* GetRxGainConfig(int chipType, int row);
ZOLT_DATAPROCESS_API int GetMatchRxGainConfigIndexByGain(int chipType, double GaindB);
// Chip types 1 to 3 default to 28.4 dB, which no row holds; their lookups pick 28.5.
ZOLT_DATAPROCESS_API double GetDefaultRxGainGaindB(int chipType);

// Power of the Tx row nearest POutdBm minus the isolation term of the Rx row nearest GaindB,
// plus 2.0; chip types 0 to 3 only, 0.0 for any other.
ZOLT_DATAPROCESS_API double GetAntennaIsolation(int chipType, double POutdBm, double GaindB);
