#pragma once
// Exported listener registration on the MPT and MTT host process filters, and their detect
// bounds. A family whose filter is not built yet traces "Filter<class> not
// available" and does nothing. A listener registered while its filter is not in the running
// tree is kept for the next time it takes part; a bound is taken at the filter's next start.
// A registered listener is kept, and called while the tree runs, until it is removed: it must
// outlive its registration, and one built after the first Start is removed (or the control
// stopped) before main returns (RadarListeners.h says why).
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

#define ZOLT_RADAR_PROCESS_LISTENER_FAMILY(family, Listener)                                                 \
    ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Add_##family(Listener* listener, uint64_t user); \
    ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Del_##family(Listener* listener);                \
    ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_DelAll_##family();

ZOLT_RADAR_PROCESS_LISTENER_FAMILY(AlgorithmMPT_ObjectDetectListener, IRadarObjectDetectListener)
ZOLT_RADAR_PROCESS_LISTENER_FAMILY(AlgorithmMPT_DataProcessListener, IRadarDataProcessListener)
ZOLT_RADAR_PROCESS_LISTENER_FAMILY(AlgorithmMPT_PointCloudListener, IRadarPointCloudListener)
ZOLT_RADAR_PROCESS_LISTENER_FAMILY(AlgorithmMTT_ObjectDetectListener, IRadarObjectDetectListener)

#undef ZOLT_RADAR_PROCESS_LISTENER_FAMILY

// A polygon of count points of 8 bytes each (kept only when count is at least 3).
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(const void* points, int count);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void* points, int count);
