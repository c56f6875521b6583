// Rows for the key table's compile checks, never linked: KEY_ROW_CASE picks one. Case 0 is a
// row of the real table and must compile; every other case must be refused by the builders.
#include "dataprocess/parameter/RadarConfigKeyRows_internal.h"

using namespace RadarConfigRow;

#if KEY_ROW_CASE == 0
const tagRADAR_CONFIG_KEY kRows[] = {
    Array<DIGITAL_TYPE_DOUBLE, 4>("txGain", RADAR_CONFIG_FIELD(ostrelConfigInfo.txGain), "%.2f",
                                  RADAR_CONFIG_WRITE_ALL),
    Dec("chirpsPerFrame", RADAR_CONFIG_FIELD(chipConfigInfo.chirpsPerFrame)),
    Float("idleFreq", RADAR_CONFIG_FIELD(chipConfigInfo.idleFreq), "%.4e"),
    Text("dataPath", RADAR_CONFIG_FIELD(dataSaveInfo.dataPath)),
};
#elif KEY_ROW_CASE == 1  // int elements for a double field
const tagRADAR_CONFIG_KEY kRow = Array<DIGITAL_TYPE_INT, 4>(
    "txGain", RADAR_CONFIG_FIELD(ostrelConfigInfo.txGain), "%.2f", RADAR_CONFIG_WRITE_ALL);
#elif KEY_ROW_CASE == 2  // a capacity the field does not have
const tagRADAR_CONFIG_KEY kRow = Array<DIGITAL_TYPE_DOUBLE, 5>(
    "txGain", RADAR_CONFIG_FIELD(ostrelConfigInfo.txGain), "%.2f", RADAR_CONFIG_WRITE_ALL);
#elif KEY_ROW_CASE == 3  // a decimal key on a double field
const tagRADAR_CONFIG_KEY kRow = Dec("idleFreq", RADAR_CONFIG_FIELD(chipConfigInfo.idleFreq));
#elif KEY_ROW_CASE == 4  // a real key on an int field
const tagRADAR_CONFIG_KEY kRow =
    Float("chirpsPerFrame", RADAR_CONFIG_FIELD(chipConfigInfo.chirpsPerFrame), "%.2f");
#elif KEY_ROW_CASE == 5  // a text key on an int array
const tagRADAR_CONFIG_KEY kRow = Text("TxChannelBit", RADAR_CONFIG_FIELD(chipConfigInfo.TxChannelBit));
#endif
