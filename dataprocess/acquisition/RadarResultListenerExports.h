#pragma once
// Exported listener registration on the result decoders and the host process filters, and the
// detect bounds of the object-detecting process filters. A family whose filter is not built yet
// traces "Filter<class> not available" and does nothing.
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

#define ZOLT_RADAR_LISTENER_FAMILY(prefix, family, Listener)                                            \
    ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_##prefix##_Add_##family(Listener* listener, uint64_t user); \
    ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_##prefix##_Del_##family(Listener* listener);                \
    ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_##prefix##_DelAll_##family();

// Result decoders (the vital-sign family reaches the decoder of [VITALSIGN] version at the call).
ZOLT_RADAR_LISTENER_FAMILY(RadarDataFilter, ResultMTT_ObjectDetectListener, IRadarObjectDetectListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarDataFilter, ResultVS_VitalSignListener, IRadarVitalSignListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarDataFilter, ResultABD_ABDResultListener, IRadarABDResultListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarDataFilter, ResultGR_GestureRecognizeListener, IRadarGestureRecognizeListener)

// Host process filters (the vital-sign family: VS0B for version 1, otherwise VS0A).
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, AlgorithmVS_VitalSignListener, IRadarVitalSignListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, MOD_ObjectDetectListener, IRadarObjectDetectListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, MOD_DataProcessListener, IRadarDataProcessListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, MOD_GestureRecognizeListener, IRadarGestureRecognizeListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, AlgorithmMPT_ObjectDetectListener, IRadarObjectDetectListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, AlgorithmMPT_DataProcessListener, IRadarDataProcessListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, AlgorithmMPT_PointCloudListener, IRadarPointCloudListener)
ZOLT_RADAR_LISTENER_FAMILY(RadarProcessFilter, AlgorithmMTT_ObjectDetectListener, IRadarObjectDetectListener)

#undef ZOLT_RADAR_LISTENER_FAMILY

// A polygon of count points of 8 bytes each (kept only when count is at least 3).
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound(const void* points, int count);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(const void* points, int count);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void* points, int count);
