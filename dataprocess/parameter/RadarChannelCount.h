#pragma once
// Channel counts of the configured chips, as every filter sizes its channels.
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Every count takes at most 4 chips and no negative count of them; a null record counts 0.

// Tx channels per frame: 4 with the phased-array chip; otherwise 3 for chip type 6, else 1,
// times the chip count when the chips transmit in turn (TxUseTDM).
ZOLT_DATAPROCESS_API int RadarParameter_GetTxChannelCount(const tagRADARPARAMETER* parameter);
// 4 for chip type 4, 3 for chip type 5, 2 for any other.
ZOLT_DATAPROCESS_API int RadarParameter_GetRxChannelCountPerChip(const tagRADARPARAMETER* parameter);
// Enabled Rx channels of all chips: the set RxChannelBit bits within the chip's channels, or 2
// per chip for chip types 0 to 3 on the USB and Ethernet boards (source types 3 and 4).
ZOLT_DATAPROCESS_API int RadarParameter_GetEnabledRxChannelCount(const tagRADARPARAMETER* parameter);
