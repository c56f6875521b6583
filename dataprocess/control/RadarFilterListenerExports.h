#pragma once
// Exported listener registration on the control object's filters. A listener registered on a
// filter that is not in the running tree is kept for the next time it takes part.
// A registered listener is kept, and called while the tree runs, until it is removed: it must
// outlive its registration, and one built after the first Start is removed (or the control
// stopped) before main returns (RadarListeners.h says why).
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(IRadarSourceDataListener* listener,
                                                                                  uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_Del_SourceDataListener(IRadarSourceDataListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();

// On the data filter the record selects at the time of the call.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(
    IRadarDataParseResultListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Del_RadarDataParseResultListener(
    IRadarDataParseResultListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Add_AlgorithmABDListener(IRadarABDResultListener* listener,
                                                                                     uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Del_AlgorithmABDListener(IRadarABDResultListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmABDListener();

// On the host vital-sign filter the [VITALSIGN] version selects at the time of the call (1: VS0B,
// otherwise VS0A); a listener stays with the filter it was registered on.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(
    IRadarVitalSignListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Del_AlgorithmVS_VitalSignListener(
    IRadarVitalSignListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener();

// The channel output takes part only when it has a listener at Start.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(IRadarChannelDataListener* listener,
                                                                                   uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarOutputFilter_Del_ChannelDataListener(IRadarChannelDataListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
