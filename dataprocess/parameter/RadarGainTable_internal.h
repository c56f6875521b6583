#pragma once
// The library's own gain rows, read-only: register generators, parsers and the configuration
// reader use these, so rows a caller wrote through GetTxGainConfig / GetRxGainConfig never
// change what the library computes. Same row rules as those functions.
#include "dataprocess/parameter/RadarGainTable.h"

const tagTXGAINCONFIG* RadarGainTable_TxRow(int chipType, int row);
const tagRXGAINCONFIG* RadarGainTable_RxRow(int chipType, int row);
