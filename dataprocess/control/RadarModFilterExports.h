#pragma once
// Exported listener registration and detect bound on the MOD process filter. Object-detect and
// data-process listeners reach both lists of the filter (its own and its detector's); gesture
// listeners reach the detector's recogniser. A listener registered while the filter is not in
// the running tree is kept for the next time it takes part.
// A registered listener is kept, and called while the tree runs, until it is removed: it must
// outlive its registration, and one built after the first Start is removed (or the control
// stopped) before main returns (RadarListeners.h says why).
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener(
    IRadarObjectDetectListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Del_MOD_ObjectDetectListener(
    IRadarObjectDetectListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_DelAll_MOD_ObjectDetectListener();

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Add_MOD_DataProcessListener(
    IRadarDataProcessListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Del_MOD_DataProcessListener(
    IRadarDataProcessListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_DelAll_MOD_DataProcessListener();

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Add_MOD_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_Del_MOD_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_DelAll_MOD_GestureRecognizeListener();

// Replaces the filter's bound (taken at its next start): the count always, a copy of the points
// (two 32-bit ints each) only when there are 3 or more.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound(const void* points, int count);
